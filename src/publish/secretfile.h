#pragma once

#include <QString>

// The broker's password for a program without a window: from a file that
// only its owner may read or write (a file that its group or anyone else may
// read is refused, as ssh refuses such a key), its first line without the
// line end; or from an environment variable.
namespace SecretFile {

// False, with error set in the current language, when the file cannot be
// read or is open to others.
bool read(const QString& path, QString& secret, QString& error);
// False, with error set, when the variable is not set.
bool fromEnvironment(const QString& variable, QString& secret, QString& error);

} // namespace SecretFile

#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// Parsing a command's arguments the same way everywhere: --help prints the
// command's options and the exit codes, a bad option is exit code 1.
namespace Usage {

// False when the command is done already: --help was printed (exit 0) or
// the arguments did not parse (exit 1, said on stderr).
bool parse(QCommandLineParser& parser, const QStringList& arguments, int& exitCode);
// Says what is wrong on stderr; returns ExitCode::Usage.
int fail(const QString& message);
// The exit codes, for every --help.
QString exitCodesText();

} // namespace Usage

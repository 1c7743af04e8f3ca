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
// The value of a --format option, or table on a terminal and json elsewhere;
// empty, with the reason said on stderr, when it is none of allowed.
QString chosenFormat(const QCommandLineParser& parser, const QCommandLineOption& option, const QStringList& allowed);
// The exit codes, for every --help.
QString exitCodesText();

} // namespace Usage

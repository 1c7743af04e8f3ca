#pragma once

#include <QString>

// Where the command line's texts go: data to stdout, messages to stderr, both
// UTF-8, a line each.
namespace CliOutput {

void data(const QString& text);
void message(const QString& text);
// Whether stdout (or stderr) is a terminal, for the formats and progress lines.
bool stdoutIsTerminal();
bool stderrIsTerminal();
// One line on stderr that the next call replaces, only when stderr is a
// terminal (cut to its width); an empty text takes it away. data() and
// message() take it away before they write.
void progress(const QString& text);
// A discarded reply's cause (a ReplyFault and its detail) in words.
QString faultName(int fault, int detail);

} // namespace CliOutput

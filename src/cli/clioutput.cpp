/*
 * Writes a command's output: data lines to stdout, messages and a single replaceable progress line
 * to stderr. The progress line has no line end, so each writer first erases it through the shared
 * flag progressShown; otherwise new text would be appended to it.
 */
#include "cli/clioutput.h"

#include "modbus/replyassembly.h"

#include <QCoreApplication>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace CliOutput {

namespace {

bool progressShown = false;

void clearProgress()
{
    if (!progressShown)
        return;
    // Returns to the first column and erases to the end of the line with the terminal's own escape
    // sequence.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressShown = false;
}

// Falls back to 80 columns on Windows, when stderr is no terminal, or when the terminal reports a
// width of 0.
int terminalColumns()
{
#ifndef Q_OS_WIN
    winsize size{};
    if (::ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    return 80;
}

} // namespace

void progress(const QString& text)
{
    // Keeps progress text and escape sequences out of a redirected stderr.
    if (!stderrIsTerminal())
        return;
    clearProgress();
    // Empty text just removes the line.
    if (text.isEmpty())
        return;
    // A line that wraps could not be replaced; a wide character takes two columns.
    const int room = terminalColumns() - 1;
    QString shown;
    int used = 0;
    for (const QChar c : text) {
        // An estimate by code unit. With 80 columns the room is 79: 39 Chinese characters take 78,
        // and a 40th would need 80, so the text is cut there.
        const int w = c.unicode() >= 0x1100 ? 2 : 1;
        if (used + w > room)
            break;
        used += w;
        shown += c;
    }
    const QByteArray bytes = shown.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
    progressShown = true;
}

void data(const QString& text)
{
    // The progress line is on stderr, but both streams may show on the same terminal.
    clearProgress();
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so a program reading through a pipe gets each line at once.
    std::fflush(stdout);
}

void message(const QString& text)
{
    clearProgress();
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool stdoutIsTerminal()
{
    return isatty(fileno(stdout)) != 0;
}

bool stderrIsTerminal()
{
    return isatty(fileno(stderr)) != 0;
}

// What detail means depends on the fault: an exception or function code (shown in hexadecimal), a
// byte count or a device address. Values without a case of their own get the general text at the
// end.
QString faultName(int fault, int detail)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("CliOutput", text); };
    switch (static_cast<ReplyFault>(fault)) {
    case ReplyFault::Exception:
        return tr("仪表拒绝：异常码 %1").arg(detail, 2, 16, QLatin1Char('0'));
    case ReplyFault::Incomplete:
        return tr("应答不完整（只收到 %1 字节）").arg(detail);
    case ReplyFault::Crc:
        return tr("应答 CRC 校验错误");
    case ReplyFault::OtherDevice:
        return tr("收到其他设备（地址 %1）的应答").arg(detail);
    case ReplyFault::WrongHeader:
        return tr("应答格式错误（功能码 %1）").arg(detail, 2, 16, QLatin1Char('0'));
    case ReplyFault::Garbled:
    case ReplyFault::None:
        break;
    }
    return tr("应答无法识别");
}

} // namespace CliOutput

/*
 * Runs the command line program for tests and plays both ends of a Modbus serial line. runCli and
 * runCliTyping share runWith and differ in what stdin is. The TestModbus functions build and check
 * frames and, through exchange, act as the master on a device. RefusingMeter is the other side:
 * its thread reads requests from a pseudo-terminal and serves them from registers guarded by a
 * mutex, which tests read through its accessors.
 */
#include "clitestsupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <functional>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Calls started once the process is up and before waiting for its end, so the caller can feed or
// close stdin. A failed start or a timeout returns the default CliRun, with exit code -1 and no
// output.
CliRun runWith(QProcess& process, const QTemporaryDir& config, const QStringList& arguments, int timeoutMs,
               const std::function<void()>& started)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(METERHOST_CLI_PATH), arguments);
    CliRun run;
    if (!process.waitForStarted(5000))
        return run;
    started();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // After a crash exitCode() means nothing, so -1 stands for it.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

CliRun runCli(const QTemporaryDir& config, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    // Closing the channel gives a program that reads stdin an end of file instead of a wait until
    // the timeout.
    return runWith(process, config, arguments, timeoutMs, [&process] { process.closeWriteChannel(); });
}

CliRun runCliTyping(const QTemporaryDir& config, const QStringList& arguments, const QByteArray& typed, int timeoutMs)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0)
            ::close(master);
        return {};
    }
    QProcess process;
    // Must be set before the start; the program then opens the slave side as its stdin. The master
    // stays open until the run is over, since closing it would hang up the terminal.
    process.setStandardInputFile(QString::fromLocal8Bit(::ptsname(master)));
    // What is typed waits in the terminal's line buffer until the program reads.
    const CliRun run = runWith(process, config, arguments, timeoutMs, [&] {
        // A short write kills the program, which makes the run end with -1 instead of with half
        // the input.
        if (!typed.isEmpty() && ::write(master, typed.constData(), std::size_t(typed.size())) != typed.size())
            process.kill();
    });
    ::close(master);
    return run;
}

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

int openRaw(const QString& device)
{
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    // Raw mode turns off echo, line buffering and the translation of CR and LF, each of which
    // would alter or hold back binary frames.
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    return fd;
}

} // namespace

namespace TestModbus {

std::uint16_t crc16(const QByteArray& frame)
{
    std::uint16_t crc = 0xFFFF;
    for (const char c : frame) {
        crc ^= std::uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

QByteArray withCrc(QByteArray frame)
{
    // The CRC travels low byte first, unlike the registers, which go high byte first.
    const std::uint16_t crc = crc16(frame);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

// Function 3 from address 0 for 0x2A = 42 registers, the whole set in one request.
QByteArray readRequest(int deviceId)
{
    return withCrc(bytes({deviceId, 0x03, 0x00, 0x00, 0x00, 0x2A}));
}

QByteArray writeRequest(int deviceId, int address, int value)
{
    return withCrc(bytes({deviceId, 0x06, address >> 8, address & 0xFF, value >> 8, value & 0xFF}));
}

std::optional<std::array<std::uint16_t, 42>> registersOf(const QByteArray& reply, int deviceId)
{
    // The length is 3 bytes of head, 42 * 2 = 84 of data and 2 of CRC, 89 in all. It is tested
    // first because the other tests index into the reply.
    if (reply.size() != 89 || std::uint8_t(reply[0]) != deviceId || reply[1] != 0x03 || std::uint8_t(reply[2]) != 84
        || crc16(reply.left(87)) != (std::uint8_t(reply[87]) | std::uint8_t(reply[88]) << 8))
        return std::nullopt;
    std::array<std::uint16_t, 42> values{};
    for (int r = 0; r < 42; ++r)
        values[std::size_t(r)] = std::uint16_t(std::uint8_t(reply[3 + 2 * r]) << 8 | std::uint8_t(reply[4 + 2 * r]));
    return values;
}

namespace {

// Returns as soon as want bytes are in, or after 3 seconds with what came, perhaps nothing. The
// callers must therefore check the reply themselves.
QByteArray exchange(const QString& device, const QByteArray& request, int want)
{
    const int fd = openRaw(device);
    if (fd < 0)
        return {};
    if (::write(fd, request.constData(), size_t(request.size())) != request.size()) {
        ::close(fd);
        return {};
    }
    QByteArray reply;
    QDeadlineTimer deadline(3000);
    while (reply.size() < want && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            reply.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return reply;
}

} // namespace

std::optional<std::array<std::uint16_t, 42>> readMeter(const QString& device, int deviceId)
{
    return registersOf(exchange(device, readRequest(deviceId), 89), deviceId);
}

bool writeMeter(const QString& device, int address, int value, int deviceId)
{
    const QByteArray request = writeRequest(deviceId, address, value);
    // A write is confirmed by an exact echo of its 8 bytes. An exception reply has only 5, so a
    // refusal returns false only after the full 3 seconds.
    return exchange(device, request, 8) == request;
}

} // namespace TestModbus

RefusingMeter::RefusingMeter(std::array<std::uint16_t, 42> registers, std::set<int> refused, int exceptionCode)
    : refused_(std::move(refused))
    , code_(exceptionCode)
    , registers_(registers)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        if (master_ >= 0)
            ::close(master_);
        // Marks the meter invalid: isValid() is false, no thread runs and the destructor has
        // nothing to join or close.
        master_ = -1;
        return;
    }
    device_ = QString::fromLocal8Bit(::ptsname(master_));
    // Held open so that the master side never reads end-of-line between clients.
    slave_ = openRaw(device_);
    // Started last, because run() uses the descriptor and the registers at once.
    thread_ = std::thread([this] { run(); });
}

RefusingMeter::~RefusingMeter()
{
    // The thread sees this within one poll of 20 ms. It must be joined before the descriptors are
    // closed, as it still reads and writes master_.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

std::array<std::uint16_t, 42> RefusingMeter::registers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return registers_;
}

std::vector<std::pair<int, int>> RefusingMeter::writesAsked() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

void RefusingMeter::run()
{
    // Bytes left over from one read wait here for the next, since a request may arrive in pieces.
    QByteArray pending;
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        pending.append(buffer, qsizetype(n));
        // Requests are 8 bytes; a frame that fails its CRC loses its first byte.
        while (pending.size() >= 8) {
            const QByteArray request = pending.left(8);
            if (TestModbus::crc16(request.left(6)) != (std::uint8_t(request[6]) | std::uint8_t(request[7]) << 8)) {
                // Moving on by one byte finds the frame again after noise: with one stray byte
                // before a request, the first window fails and the second matches.
                pending.remove(0, 1);
                continue;
            }
            pending.remove(0, 8);
            serve(request);
        }
    }
}

void RefusingMeter::serve(const QByteArray& request)
{
    const int id = std::uint8_t(request[0]);
    const int function = std::uint8_t(request[1]);
    const int address = std::uint8_t(request[2]) << 8 | std::uint8_t(request[3]);
    const int value = std::uint8_t(request[4]) << 8 | std::uint8_t(request[5]);
    QByteArray answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Register 0 is the meter's own address. A request for another one gets no answer, and
        // once register 0 has been written only the new address is served.
        if (id != registers_[0])
            return;
        if (function == 0x03 && address == 0 && value == 42) {
            answer = bytes({id, 0x03, 84});
            for (std::uint16_t r : registers_) {
                answer.append(char(r >> 8));
                answer.append(char(r & 0xFF));
            }
            answer = TestModbus::withCrc(answer);
        } else if (function == 0x06 && address < 42) {
            // Recorded before the refusal is decided, so refused writes are listed too.
            writes_.emplace_back(address, value);
            if (refused_.count(address)) {
                // The function code with its top bit set, 0x06 | 0x80 = 0x86, marks an exception,
                // and the register keeps its value.
                answer = TestModbus::withCrc(bytes({id, 0x86, code_}));
            } else {
                registers_[std::size_t(address)] = std::uint16_t(value);
                answer = request;
            }
        } else {
            return;
        }
    }
    ::write(master_, answer.constData(), size_t(answer.size()));
}

std::array<std::uint16_t, 42> simStartValues(int id)
{
    // The position is the register address: 1000 is register 9 and 1460 register 12. A value left
    // out would shift those after it and still compile, with a zero filling the end.
    return {std::uint16_t(id), 0, 515, 1248, 1500, 253, 187, 950, 123, 1000, 144, 9500, 1460, 1050, 5000, 0, 600, 0,
            0, 0, 10, 125, 50, 10240, 1000, 100, 0, 2, 0, 1, 0, 0, 0, 32768, 3, 49320, 356, 502, 5385, 7171, 1234, 0};
}

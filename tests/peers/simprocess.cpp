/*
 * Starts the simulator as a child process, follows its stdout line by line, and gives tests a raw
 * non-blocking handle on a device path. start() consumes the first stdout line as the device, so
 * nextLine() afterwards yields what the simulator prints later. Waiting for data is bounded by
 * deadlines, and running out of time shows as an empty line, a short read or false.
 */
#include "simprocess.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

SimProcess::~SimProcess()
{
    if (process_.state() != QProcess::NotRunning)
        stop(SIGTERM);
}

bool SimProcess::start(const QStringList& arguments)
{
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral(METER_SIM_PATH), arguments);
    if (!process_.waitForStarted(5000))
        return false;
    // An early exit or five silent seconds gives an empty line, which fails the slash test, so
    // start() reports false.
    device_ = nextLine();
    return device_.startsWith(QLatin1Char('/'));
}

QString SimProcess::nextLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!process_.canReadLine()) {
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return {};
        // At least 1 ms, because remainingTime() can drop to 0 after the check above.
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return QString::fromUtf8(process_.readLine()).trimmed();
}

int SimProcess::stop(int signal)
{
    // processId() is 0 once the process has ended, and kill() with pid 0 would signal the test's
    // own process group.
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    ::kill(static_cast<pid_t>(process_.processId()), signal);
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

RawClient::RawClient(const QString& device)
{
    fd_ = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        return;
    termios raw{};
    ::tcgetattr(fd_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd_, TCSANOW, &raw);
}

RawClient::~RawClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void RawClient::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}

QByteArray RawClient::read(int want, int timeoutMs)
{
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    // May return more than want, since a chunk of up to 512 bytes is kept whole; less means
    // time-out, hang-up or error.
    while (fd_ >= 0 && got.size() < want) {
        pollfd p{fd_, POLLIN, 0};
        const int left = static_cast<int>(deadline.remainingTime());
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            break;
        char buffer[512];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return got;
}

bool RawClient::hungUp(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        const int left = static_cast<int>(deadline.remainingTime());
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            return false;
        char buffer[512];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // Bytes still waiting are read and dropped on the way to the hang-up, so read() what
        // matters first.
        if (n == 0 || (n < 0 && errno == EIO))
            return true;
    }
    return false;
}

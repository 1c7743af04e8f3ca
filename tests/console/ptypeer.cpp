/*
 * Plays a Modbus RTU meter on the master side of a pseudo-terminal, so that a program can open the
 * slave side as its serial port. A thread waits for bytes, records each with its arrival time, and
 * passes them to a frame scanner that answers reads and writes from a register table. Tests change
 * the registers, inspect the recorded traffic or send raw bytes from their own thread; one mutex
 * guards the table, the record and writing to the master. A pipe wakes the thread to stop it or to
 * simulate unplugging.
 */
#include "ptypeer.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

PtyPeer::PtyPeer()
{
    // Plausible meter contents: 12.34 V, 1.50 A, decimals in register 2.
    registers_[0] = 1;
    registers_[1] = 9600;
    registers_[2] = 0x0202;
    registers_[3] = 1234;
    registers_[4] = 150;
    registers_[5] = 253;
    registers_[12] = 3000;
    registers_[27] = 2;

    // O_NOCTTY keeps the terminal from becoming the process's controlling one. grantpt and
    // unlockpt have to succeed before the slave side can be opened.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
        // No thread has been started at this point, which is why the destructor asks joinable()
        // first.
        return;
    }
    devicePath_ = QString::fromLocal8Bit(::ptsname(master_));
    // Held open so the master never sees a hang-up while the program has the
    // line closed; raw, so nothing is echoed before the program configures it.
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ >= 0) {
        termios tio{};
        ::tcgetattr(slave_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
    }
    // The thread polls without a timeout, so a byte in this pipe is what gets it out of its wait.
    int wake[2];
    if (::pipe(wake) == 0) {
        wakeRead_ = wake[0];
        wakeWrite_ = wake[1];
    }
    // Set before the thread starts, because run() stamps arrivals relative to it.
    startedAt_ = nowMs();
    thread_ = std::thread([this] { run(); });
}

PtyPeer::~PtyPeer()
{
    // The thread has to be finished before the descriptors it polls are closed.
    if (thread_.joinable()) {
        const char stop = 'q';
        [[maybe_unused]] auto n = ::write(wakeWrite_, &stop, 1);
        thread_.join();
    }
    for (int fd : {master_, slave_, wakeRead_, wakeWrite_})
        if (fd >= 0)
            ::close(fd);
}

// Returns once the thread has closed both ends and finished, so the line is already gone for the
// caller. Both descriptors are then -1, and the destructor passes over them.
void PtyPeer::unplug()
{
    const char cut = 'u';
    [[maybe_unused]] auto n = ::write(wakeWrite_, &cut, 1);
    if (thread_.joinable())
        thread_.join();
}

qint64 PtyPeer::elapsed() const
{
    return nowMs() - startedAt_;
}

QByteArray PtyPeer::received() const
{
    std::lock_guard lock(mutex_);
    QByteArray bytes;
    for (const Arrival& a : arrivals_)
        bytes.append(char(a.byte));
    return bytes;
}

std::vector<PtyPeer::Arrival> PtyPeer::arrivals() const
{
    std::lock_guard lock(mutex_);
    return arrivals_;
}

void PtyPeer::clearReceived()
{
    std::lock_guard lock(mutex_);
    arrivals_.clear();
}

// Slides an 8-byte window over the record and keeps the arrival time of the first byte of each
// request with this function and a matching CRC. It works on a copy, so the thread can go on
// recording.
std::vector<qint64> PtyPeer::requestTimes(std::uint8_t function) const
{
    const std::vector<Arrival> all = arrivals();
    std::vector<qint64> times;
    for (std::size_t i = 0; i + 8 <= all.size(); ++i) {
        std::uint8_t frame[8];
        for (int k = 0; k < 8; ++k)
            frame[k] = all[i + k].byte;
        if (frame[1] != function)
            continue;
        const std::uint16_t crc = crc16(frame, 6);
        if (frame[6] == (crc & 0xFF) && frame[7] == (crc >> 8)) {
            times.push_back(all[i].msecs);
            // Together with the loop's own step this skips the whole 8-byte frame.
            i += 7;
        }
    }
    return times;
}

void PtyPeer::setRegister(int index, std::uint16_t value)
{
    std::lock_guard lock(mutex_);
    registers_.at(std::size_t(index)) = value;
}

std::uint16_t PtyPeer::registerValue(int index) const
{
    std::lock_guard lock(mutex_);
    return registers_.at(std::size_t(index));
}

void PtyPeer::send(const QByteArray& bytes)
{
    // Called from the test's thread as well as from run(); the lock keeps answers from mixing and
    // the descriptor from being closed during the write.
    std::lock_guard lock(mutex_);
    if (master_ >= 0)
        [[maybe_unused]] auto n = ::write(master_, bytes.constData(), std::size_t(bytes.size()));
}

// The Modbus CRC, sent low byte first: 01 06 00 0C 04 B0 gives 0xBD4A and goes out as 4A BD.
std::uint16_t PtyPeer::crc16(const std::uint8_t* data, std::size_t size)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

QByteArray PtyPeer::withCrc(QByteArray frame)
{
    const std::uint16_t crc = crc16(reinterpret_cast<const std::uint8_t*>(frame.constData()), std::size_t(frame.size()));
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

QByteArray PtyPeer::readReply() const
{
    QByteArray reply;
    reply.append(char(address_));
    reply.append(char(0x03));
    // The byte count: 42 registers of two bytes.
    reply.append(char(84));
    std::lock_guard lock(mutex_);
    for (std::uint16_t value : registers_) {
        reply.append(char(value >> 8));
        reply.append(char(value & 0xFF));
    }
    return withCrc(reply);
}

// Takes complete frames off the front of pending and leaves a shorter rest for the next call. It
// holds no lock itself, since setRegister, readReply and send each take the mutex.
void PtyPeer::consume(std::vector<std::uint8_t>& pending)
{
    while (pending.size() >= 8) {
        const std::uint8_t* f = pending.data();
        const std::uint16_t crc = crc16(f, 6);
        const bool framed = (f[1] == 0x03 || f[1] == 0x06) && f[6] == (crc & 0xFF) && f[7] == (crc >> 8);
        if (!framed) {
            // Text commands and stray bytes: slide on to the next possible frame.
            pending.erase(pending.begin());
            continue;
        }
        QByteArray answer;
        if (answering_ && f[0] == address_) {
            // A read is answered only if it asks for all 42 registers from 0; other reads are
            // dropped in silence.
            if (f[1] == 0x03 && f[2] == 0 && f[3] == 0 && f[4] == 0 && f[5] == 42) {
                answer = readReply();
            } else if (f[1] == 0x06 && f[2] == 0 && f[3] < 42) {
                // The echo is copied before the erase below invalidates f. It still carries the
                // old address when register 0 is written; the new one applies from the next
                // request on.
                answer = QByteArray(reinterpret_cast<const char*>(f), 8);
                const std::uint16_t value = std::uint16_t(f[4] << 8 | f[5]);
                setRegister(f[3], value);
                if (f[3] == 0)
                    address_ = value;
            }
        }
        pending.erase(pending.begin(), pending.begin() + 8);
        if (!answer.isEmpty())
            send(answer);
    }
}

void PtyPeer::run()
{
    std::vector<std::uint8_t> pending;
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN) {
            char command = 0;
            [[maybe_unused]] auto n = ::read(wakeRead_, &command, 1);
            // Closed under the lock, so that send() either completes first or finds -1. A stop
            // command ends the thread and leaves closing to the destructor.
            if (command == 'u') {
                std::lock_guard lock(mutex_);
                ::close(master_);
                master_ = -1;
                ::close(slave_);
                slave_ = -1;
            }
            return;
        }
        // A hang-up makes poll return at once, so a short sleep avoids a busy loop. Data still
        // waiting is read first.
        if ((fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLIN)) {
            ::usleep(10000);
            continue;
        }
        if (fds[0].revents & POLLIN) {
            std::uint8_t buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            // Bytes from one read share one time stamp.
            const qint64 at = elapsed();
            {
                std::lock_guard lock(mutex_);
                for (ssize_t i = 0; i < n; ++i)
                    arrivals_.push_back({at, buffer[i]});
            }
            pending.insert(pending.end(), buffer, buffer + n);
            consume(pending);
        }
    }
}

#include "linespeed.h"
#include "metermodel.h"
#include "modbus/crc16.h"
#include "simoptions.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t ReadHolding = 0x03;
constexpr std::uint8_t WriteSingle = 0x06;
// Added to the function code in an exception reply: a refused read (0x03) comes back as 0x83.
constexpr std::uint8_t ExceptionFlag = 0x80;
constexpr std::uint8_t IllegalFunction = 0x01;
constexpr std::uint8_t IllegalAddress = 0x02;
constexpr std::uint8_t IllegalValue = 0x03;
// Address, function, two 16-bit fields and the CRC. Both supported requests have this length, so
// the parser needs no other.
constexpr int RequestLength = 8;
// 125 registers make 250 data bytes, which still fit the one-byte count in the reply.
constexpr int MaxReadQuantity = 125;
// The quiet time that ends a text command without a terminator, or a frame
// fragment that never completes.
constexpr double UnpacedGap = 0.02;

// A volatile sig_atomic_t is a type that a signal handler may write while the main code reads it.
volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

// Seconds on a monotonic clock, so setting the system time moves no deadline. All times kept in
// Server are on this scale.
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The low byte goes first, as Modbus RTU wants it: a CRC of 0x1234 is appended as 34 12.
void appendCrc(Bytes& frame)
{
    const std::int32_t crc = crc16Modbus(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>((crc >> 8) & 0xFF));
}

// The length must be at least 2, since length - 2 is unsigned and would wrap around.
bool crcMatches(const std::uint8_t* frame, std::size_t length)
{
    const std::int32_t crc = crc16Modbus(frame, length - 2);
    return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == ((crc >> 8) & 0xFF);
}

// Compares only as many bytes as both have, so "QV" matches "QVMS", and an empty buffer matches
// too. Callers therefore check the size as well.
bool startsWith(const Bytes& buffer, std::string_view text)
{
    const std::size_t n = std::min(buffer.size(), text.size());
    return std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n), text.begin());
}

// One pseudo-terminal pair. The simulator keeps a descriptor of the terminal
// side open itself, so that the master never reports a hang-up while no
// client is connected (which would make poll() return at once, forever).
class Line {
public:
    bool open()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return fail("posix_openpt");
        const char* name = ::ptsname(master_);
        if (!name)
            return fail("ptsname");
        // ptsname() returns a buffer that a later call may overwrite, so the name is copied.
        path_ = name;
        slave_ = ::open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0)
            return fail("open terminal side");
        // Raw mode switches off echo, line buffering and character translation. With echo on, each
        // reply would come back to the simulator as input.
        termios raw{};
        if (::tcgetattr(slave_, &raw) != 0)
            return fail("tcgetattr");
        ::cfmakeraw(&raw);
        if (::tcsetattr(slave_, TCSANOW, &raw) != 0)
            return fail("tcsetattr");
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        // The master is non-blocking from here on: readInput() reads until nothing is left, and
        // writeBytes() polls when the buffer is full.
        return true;
    }

    // Also used by fail() on a line that is only half open, hence a check for each descriptor.
    // With both ends closed the client sees a hang-up.
    void close()
    {
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
        master_ = slave_ = -1;
    }

    // Waits until the other side has read what was sent: a hang-up discards
    // input the terminal side still holds, and an adapter pulled after a
    // reply has delivered that reply. The kernel moves written bytes to the
    // terminal side a little later, so an empty input queue only counts after
    // a short while.
    void drain(double atLeast, double atMost)
    {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            int waiting = 0;
            // Asks the terminal side how many bytes the client has not read yet. After atMost
            // seconds the wait ends even if some are left.
            if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &waiting) != 0 || waited >= atMost)
                return;
            if (waiting == 0 && waited >= atLeast)
                return;
            ::usleep(2000);
        }
    }

    bool isOpen() const { return master_ >= 0; }
    int master() const { return master_; }
    // The speed belongs to the terminal and not to a descriptor, so the simulator's own descriptor
    // shows what the client has set.
    int clientBaud() const { return slave_ >= 0 ? terminalBaud(slave_) : 0; }
    const std::string& path() const { return path_; }

private:
    // Prints before closing, because close() may change errno. It returns false so that open() can
    // end with it directly.
    bool fail(const char* what)
    {
        std::fprintf(stderr, "meter-sim: %s: %s\n", what, std::strerror(errno));
        close();
        return false;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// One meter on the line: its registers, its options (the line's with those of
// its --for) and the counts its faults go by.
struct Meter {
    Meter(const SimOptions& options, int place)
        : o(options), model(options.id, place), rng(options.seed + static_cast<std::uint32_t>(place))
    {
    }
    SimOptions o;
    MeterModel model;
    std::mt19937 rng;
    long replies = 0;
    bool silentStarted = false;
    double silentUntil = -1;
};

class Server {
public:
    Server(const SimOptions& options, const std::vector<SimOptions>& meters)
        : o_(options)
    {
        meters_.reserve(meters.size());
        for (const SimOptions& meter : meters)
            meters_.emplace_back(meter, static_cast<int>(meters_.size()));
        cur_ = &meters_.front();
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGINT);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGHUP);
        sigprocmask(SIG_BLOCK, &blocked, &waitMask_);
        sigdelset(&waitMask_, SIGINT);
        sigdelset(&waitMask_, SIGTERM);
        sigdelset(&waitMask_, SIGHUP);
    }

    int run();

private:
    bool openLine(bool first);
    void closeLine();
    bool wait(int fd, double until);
    void pauseUntil(double until) { wait(-1, until); }
    void readInput();
    void parseInput(bool gapElapsed);
    bool handleFrame(const std::uint8_t* frame);
    void answerRead(const std::uint8_t* frame, double requestEnd);
    void answerWrite(const std::uint8_t* frame, double requestEnd);
    void sendException(std::uint8_t function, std::uint8_t code, double requestEnd);
    void applyFaults(Bytes& reply, long k);
    void send(const Bytes& bytes, double notBefore, int pauseAfterHalfMs = 0);
    void writeBytes(const std::uint8_t* data, std::size_t size);
    bool answering(const Meter& meter) const;
    void updateLink();
    void printRegisters(const char* what, long k);
    double byteTime() const { return o_.baud > 0 ? 10.0 / o_.baud : 0.0; }
    double gap() const { return std::max(UnpacedGap, 3.5 * byteTime()); }

    // The line's options; a meter's own are in its Meter.
    const SimOptions& o_;
    std::vector<Meter> meters_;
    // The meter the frame being handled is for.
    Meter* cur_ = nullptr;
    Line line_;
    Bytes in_;
    // One arrival time for each byte of in_; both are always changed together. The first one dates
    // a request: a pseudo-terminal delivers its 8 bytes at once, so handleFrame() adds 8
    // byte-times, 8.3 ms at 9600 baud, to get the end it would have on a wire.
    std::vector<double> inTimes_;
    double lastInput_ = 0;
    double sessionStart_ = 0;
    double firstInput_ = -1; // of this line; -1 before any

    double reopenAt_ = -1;
    long sessionReplies_ = 0;
    sigset_t waitMask_{};
};

bool Server::openLine(bool first)
{
    if (!line_.open())
        return false;
    sessionStart_ = now();
    firstInput_ = -1;
    sessionReplies_ = 0;
    in_.clear();
    inTimes_.clear();
    // The link is in place before the path is printed, so a client started on seeing that output
    // already finds it. The flush is needed because output to a pipe is buffered.
    updateLink();
    std::printf(first ? "%s\n" : "reopened %s\n", line_.path().c_str());
    std::fflush(stdout);
    return true;
}

void Server::closeLine()
{
    line_.close();
    in_.clear();
    inTimes_.clear();
    if (o_.reopenAfterMs >= 0)
        reopenAt_ = now() + o_.reopenAfterMs / 1000.0;
}

void Server::updateLink()
{
    if (o_.link.empty())
        return;
    // Replace the link in one step so a client never finds it missing.
    const std::string temporary = o_.link + ".new";
    ::unlink(temporary.c_str());
    // rename() replaces an existing link atomically. A failure is only reported, since the line
    // can still be reached by its own path.
    if (::symlink(line_.path().c_str(), temporary.c_str()) != 0
        || ::rename(temporary.c_str(), o_.link.c_str()) != 0)
        std::fprintf(stderr, "meter-sim: --link %s: %s\n", o_.link.c_str(), std::strerror(errno));
}

// Sleeps until `until` or until fd (when >= 0) has input; a stop signal ends
// the wait early. Returns true when fd is readable.
bool Server::wait(int fd, double until)
{
    for (;;) {
        if (stopRequested)
            return false;
        const double left = until - now();
        if (left <= 0)
            return false;
        if (o_.spin) {
            // Waking from a sleep costs tens of microseconds (more on a virtual
            // machine), twice for every answer: once for the request, once for
            // its first byte.
            // Its signal mask lets a stop signal in, as the sleeping wait's does.
            const timespec none{0, 0};
            pollfd p{fd, POLLIN, 0};
            if (::ppoll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, &none, &waitMask_) > 0)
                return true;
            continue;
        }
        timespec timeout{static_cast<time_t>(left), static_cast<long>((left - static_cast<time_t>(left)) * 1e9)};
        pollfd p{fd, POLLIN, 0};
        const int n = ::ppoll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, &timeout, &waitMask_);
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

bool Server::answering(const Meter& meter) const
{
    if (meter.o.silent)
        return false;
    if (meter.silentStarted && (meter.silentUntil < 0 || now() < meter.silentUntil))
        return false;
    return true;
}

void Server::writeBytes(const std::uint8_t* data, std::size_t size)
{
    // write() may take only part of the data, so the loop goes on from what has been accepted.
    std::size_t done = 0;
    while (done < size && line_.isOpen() && !stopRequested) {
        const ssize_t n = ::write(line_.master(), data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        // Nobody reads the other side: give up on this answer after a second.
        pollfd p{line_.master(), POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0)
            return;
    }
}

void Server::send(const Bytes& bytes, double notBefore, int pauseAfterHalfMs)
{
    const std::size_t half = pauseAfterHalfMs > 0 ? bytes.size() / 2 : bytes.size();
    const double perByte = byteTime();
    // Paced from when the answer may begin, not from when a sleep until then
    // happened to end: a real meter's first byte does not wait for a second
    // sleep's lateness on top of the first's.
    double start = std::max(now(), notBefore);
    if (perByte <= 0)
        pauseUntil(notBefore);
    for (std::size_t i = 0; i < bytes.size() && !stopRequested;) {
        if (i == half && i > 0 && pauseAfterHalfMs > 0) {
            pauseUntil(now() + pauseAfterHalfMs / 1000.0);
            start = now() - static_cast<double>(i) * perByte;
        }
        const std::size_t end = perByte > 0 ? i + 1 : (i < half ? half : bytes.size());
        // A byte is on the line for one byte-time: byte i has been received
        // whole (i + 1) byte-times after the reply began, not sooner.
        if (perByte > 0)
            pauseUntil(start + static_cast<double>(i + 1) * perByte);
        writeBytes(bytes.data() + i, end - i);
        i = end;
    }
}

void Server::printRegisters(const char* what, long k)
{
    if (!o_.dump)
        return;
    std::printf("%s %ld", what, k);
    for (const std::uint16_t v : cur_->model.registers())
        std::printf(" %u", static_cast<unsigned>(v));
    std::printf("\n");
    std::fflush(stdout);
}

void Server::applyFaults(Bytes& reply, long k)
{
    std::uniform_int_distribution<int> anyByte(0, 255);
    if (k % cur_->o.faultEvery == 0) {
        if (cur_->o.exception >= 0) {
            reply = {reply[0], static_cast<std::uint8_t>(ReadHolding | ExceptionFlag), static_cast<std::uint8_t>(cur_->o.exception)};
            appendCrc(reply);
        }
        bool header = false;
        if (cur_->o.replyId >= 0)
            reply[0] = static_cast<std::uint8_t>(cur_->o.replyId), header = true;
        if (cur_->o.replyFunction >= 0)
            reply[1] = static_cast<std::uint8_t>(cur_->o.replyFunction), header = true;
        if (cur_->o.replyByteCount >= 0)
            reply[2] = static_cast<std::uint8_t>(cur_->o.replyByteCount), header = true;
        if (header) {
            reply.resize(reply.size() - 2);
            appendCrc(reply);
        }
    }
    if (cur_->o.corruptCrcEvery > 0 && k % cur_->o.corruptCrcEvery == 0)
        reply[reply.size() - 2] ^= 0xFF;
    if (cur_->o.flipBitEvery > 0 && k % cur_->o.flipBitEvery == 0) {
        std::uniform_int_distribution<std::size_t> bit(0, reply.size() * 8 - 1);
        const std::size_t b = bit(cur_->rng);
        reply[b / 8] ^= static_cast<std::uint8_t>(1u << (b % 8));
    }
    if (cur_->o.replaceBytesEvery > 0 && k % cur_->o.replaceBytesEvery == 0) {
        std::uniform_int_distribution<int> count(1, 4);
        std::uniform_int_distribution<std::size_t> where(0, reply.size() - 1);
        std::vector<std::size_t> done;
        for (int n = count(cur_->rng); n > 0;) {
            const std::size_t at = where(cur_->rng);
            if (std::find(done.begin(), done.end(), at) != done.end())
                continue;
            const std::uint8_t old = reply[at];
            while (reply[at] == old)
                reply[at] = static_cast<std::uint8_t>(anyByte(cur_->rng));
            done.push_back(at);
            --n;
        }
    }
    if (k % cur_->o.faultEvery == 0) {
        if (cur_->o.truncate > 0 && static_cast<std::size_t>(cur_->o.truncate) < reply.size())
            reply.resize(static_cast<std::size_t>(cur_->o.truncate));
        Bytes before;
        for (int i = 0; i < cur_->o.garbageBefore; ++i)
            before.push_back(static_cast<std::uint8_t>(anyByte(cur_->rng)));
        reply.insert(reply.begin(), before.begin(), before.end());
        for (int i = 0; i < cur_->o.garbageAfter; ++i)
            reply.push_back(static_cast<std::uint8_t>(anyByte(cur_->rng)));
    }
}

void Server::answerRead(const std::uint8_t* frame, double requestEnd)
{
    const int start = (frame[2] << 8) | frame[3];
    const int quantity = (frame[4] << 8) | frame[5];
    if (quantity < 1 || quantity > MaxReadQuantity)
        return sendException(ReadHolding, IllegalValue, requestEnd);
    if (start + quantity > MeterModel::RegisterCount)
        return sendException(ReadHolding, IllegalAddress, requestEnd);

    const long k = ++cur_->replies;
    ++sessionReplies_;
    if (cur_->o.tickEveryRead)
        cur_->model.tick(0.1);
    Bytes reply{frame[0], ReadHolding, static_cast<std::uint8_t>(2 * quantity)};
    for (int r = start; r < start + quantity; ++r) {
        reply.push_back(static_cast<std::uint8_t>(cur_->model.reg(r) >> 8));
        reply.push_back(static_cast<std::uint8_t>(cur_->model.reg(r) & 0xFF));
    }
    appendCrc(reply);
    printRegisters("read", k);
    applyFaults(reply, k);

    const bool drop = cur_->o.dropEvery > 0 && k % cur_->o.dropEvery == 0;
    if (!drop) {
        const bool shaped = k % cur_->o.faultEvery == 0;
        send(reply, requestEnd + (shaped ? cur_->o.delayMs / 1000.0 : 0.0), shaped ? cur_->o.pauseMidFrameMs : 0);
    }
    if (cur_->o.silentAfter >= 0 && !cur_->silentStarted && cur_->replies >= cur_->o.silentAfter) {
        cur_->silentStarted = true;
        cur_->silentUntil = cur_->o.silentForMs >= 0 ? now() + cur_->o.silentForMs / 1000.0 : -1;
    }
    if (o_.closeAfter >= 0 && sessionReplies_ >= o_.closeAfter) {
        line_.drain(0.1, 2.0);
        closeLine();
    }
}

void Server::answerWrite(const std::uint8_t* frame, double requestEnd)
{
    const int address = (frame[2] << 8) | frame[3];
    const std::uint16_t value = static_cast<std::uint16_t>((frame[4] << 8) | frame[5]);
    switch (cur_->model.write(address, value)) {
    case MeterModel::WriteResult::BadAddress:
        return sendException(WriteSingle, IllegalAddress, requestEnd);
    case MeterModel::WriteResult::BadValue:
        return sendException(WriteSingle, IllegalValue, requestEnd);
    case MeterModel::WriteResult::Done:
        break;
    }
    if (o_.dump) {
        std::printf("write %d %u\n", address, static_cast<unsigned>(value));
        std::fflush(stdout);
    }
    if (frame[0] != 0)
        send(Bytes(frame, frame + RequestLength), requestEnd);
}

void Server::sendException(std::uint8_t function, std::uint8_t code, double requestEnd)
{
    Bytes reply{static_cast<std::uint8_t>(cur_->model.deviceId()), static_cast<std::uint8_t>(function | ExceptionFlag), code};
    appendCrc(reply);
    send(reply, requestEnd);
}

// A complete 8-byte frame with a good CRC. Returns false when it is not for us.
bool Server::handleFrame(const std::uint8_t* frame)
{
    const int address = frame[0];
    const std::uint8_t function = frame[1];
    if (address == 0) {
        // Broadcast: every meter carries a write out, none answers.
        for (Meter& meter : meters_)
            if (function == WriteSingle && answering(meter) && meter.model.modbusMode())
                meter.model.write((frame[2] << 8) | frame[3], static_cast<std::uint16_t>((frame[4] << 8) | frame[5]));
        return true;
    }
    const auto meter = std::find_if(meters_.begin(), meters_.end(),
                                    [address](const Meter& m) { return m.model.deviceId() == address; });
    if (meter == meters_.end())
        return false;
    cur_ = &*meter;
    if (!answering(*cur_) || !cur_->model.modbusMode())
        return true;
    // Every answer, whatever faults shape it, starts no earlier than this.
    const double requestEnd = inTimes_.front() + RequestLength * byteTime() + cur_->o.latencyMs / 1000.0;
    if (function == ReadHolding)
        answerRead(frame, requestEnd);
    else if (function == WriteSingle)
        answerWrite(frame, requestEnd);
    else if ((function & ExceptionFlag) == 0)
        sendException(function, IllegalFunction, requestEnd);
    return true;
}

void Server::readInput()
{
    std::uint8_t buffer[512];
    for (;;) {
        const ssize_t n = ::read(line_.master(), buffer, sizeof buffer);
        if (n <= 0)
            return;
        // The client sent at another speed: a real meter hears only noise.
        if (o_.strictBaud && line_.clientBaud() != o_.baud)
            continue;
        // The bytes of one read() share one time. Input dropped for a wrong speed is never
        // recorded, so it does not start the closeAfterInputMs period either.
        const double t = now();
        in_.insert(in_.end(), buffer, buffer + n);
        inTimes_.insert(inTimes_.end(), static_cast<std::size_t>(n), t);
        lastInput_ = t;
        if (firstInput_ < 0)
            firstInput_ = t;
    }
}

void Server::parseInput(bool gapElapsed)
{
    auto consume = [this](std::size_t n) {
        n = std::min(n, in_.size());
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(n));
        inTimes_.erase(inTimes_.begin(), inTimes_.begin() + static_cast<std::ptrdiff_t>(n));
    };
    auto frameAt = [this](std::size_t at) {
        return at + RequestLength <= in_.size() && (in_[at + 1] == ReadHolding || in_[at + 1] == WriteSingle)
            && crcMatches(in_.data() + at, RequestLength);
    };

    while (!in_.empty() && line_.isOpen() && !stopRequested) {
        if (startsWith(in_, "QVMS") && in_.size() >= 4) {
            consume(4);
            // No address: every meter on the line hears it.
            for (Meter& meter : meters_)
                meter.model.toggleOutputMode();
            continue;
        }
        if (startsWith(in_, "pwd=") && in_.size() >= 4) {
            // No terminator: the password ends where a frame starts or the
            // line goes quiet. It is accepted without an answer either way.
            std::size_t end = 4;
            while (end < in_.size() && !frameAt(end))
                ++end;
            if (end == in_.size() && !gapElapsed)
                return;
            consume(end);
            continue;
        }
        if (in_.size() >= RequestLength && crcMatches(in_.data(), RequestLength)) {
            handleFrame(in_.data());
            consume(RequestLength);
            continue;
        }
        // Too short to judge yet: wait for more, unless the line went quiet.
        if (in_.size() < RequestLength && !gapElapsed)
            return;
        // Not a frame at this position: resynchronise one byte later.
        consume(1);
    }
}

int Server::run()
{
    if (!openLine(true))
        return 1;
    constexpr double TickPeriod = 0.1;
    double nextTick = now() + TickPeriod;
    double lastTick = now();
    double nextText = now() + o_.textPeriodMs / 1000.0;

    while (!stopRequested) {
        if (!line_.isOpen()) {
            if (reopenAt_ < 0)
                break;
            pauseUntil(reopenAt_);
            if (stopRequested)
                break;
            reopenAt_ = -1;
            if (!openLine(false))
                return 1;
            continue;
        }
        double until = std::min(nextTick, nextText);
        if (!in_.empty())
            until = std::min(until, lastInput_ + gap());
        if (o_.closeAfterMs >= 0)
            until = std::min(until, sessionStart_ + o_.closeAfterMs / 1000.0);
        if (o_.closeAfterInputMs >= 0 && firstInput_ >= 0)
            until = std::min(until, firstInput_ + o_.closeAfterInputMs / 1000.0);
        if (wait(line_.master(), until))
            readInput();
        const double t = now();
        if (!in_.empty())
            parseInput(t - lastInput_ >= gap());
        if (!line_.isOpen())
            continue;
        const bool closeDue = (o_.closeAfterMs >= 0 && t >= sessionStart_ + o_.closeAfterMs / 1000.0)
            || (o_.closeAfterInputMs >= 0 && firstInput_ >= 0 && t >= firstInput_ + o_.closeAfterInputMs / 1000.0);
        if (closeDue) {
            closeLine();
            continue;
        }
        if (t >= nextTick) {
            for (Meter& meter : meters_)
                if (!meter.o.frozen)
                    meter.model.tick(t - lastTick);
            lastTick = t;
            nextTick = t + TickPeriod;
        }
        if (t >= nextText) {
            nextText = t + o_.textPeriodMs / 1000.0;
            for (const Meter& meter : meters_) {
                if (meter.model.reg(27) == MeterModel::TextMode && answering(meter)) {
                    const std::string text = meter.model.textLine();
                    send(Bytes(text.begin(), text.end()), t);
                }
            }
        }
    }
    line_.close();
    if (!o_.link.empty())
        ::unlink(o_.link.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    SimOptions options;
    std::vector<SimOptions> meters;
    if (const int code = parseOptions(argc, argv, options, meters); code >= 0)
        return code;

    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGHUP, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
#ifdef __linux__
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        return 0;
    // Every byte of a paced answer ends a sleep; the default 50 us of timer
    // slack on each made the first byte come a quarter of a millisecond late
    // at 115200 baud, far later than a meter answers.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
#endif
    Server server(options, meters);
    return server.run();
}

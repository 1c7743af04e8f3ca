#include "serial/serialchannel.h"

#include "link/linetime.h"
#include "registers/registercount.h"
#include "serial/channeltesthook.h"
#include "serial/portname.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSerialPort>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <algorithm>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcSerial, "meter.serial", QtInfoMsg)

namespace {

constexpr int TransientRetryMs = 1;

QMutex hookMutex;
std::function<void(long long)> beforeWritePurgeHook;

void runBeforeWritePurgeHook(long long handle)
{
    std::function<void(long long)> hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = beforeWritePurgeHook;
    }
    if (hook)
        hook(handle);
}

// QSerialPort's lock file keeps out every opener that honours it, root
// included; TIOCEXCL also keeps out programs that ignore lock files (but not
// root, which the kernel lets through).
bool claimExclusiveUse(QSerialPort& port)
{
#if defined(Q_OS_UNIX) && defined(TIOCEXCL)
    if (::ioctl(static_cast<int>(port.handle()), TIOCEXCL) == -1) {
        qCDebug(lcSerial) << "TIOCEXCL failed:" << qt_error_string(errno);
        return false;
    }
#else
    Q_UNUSED(port);
#endif
    return true;
}

// After a hang-up (a pseudo-terminal's other side closed, some USB adapters
// pulled) reads return end-of-file, which QSerialPort reports as a ReadError,
// again and again, rather than as a ResourceError.
bool deviceHungUp(QSerialPort& port)
{
#ifdef Q_OS_UNIX
    pollfd p{static_cast<int>(port.handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    Q_UNUSED(port);
    return false;
#endif
}

// Whether a port error means the device is gone: its node removed, the line
// hung up, or the descriptor failing with an error only a vanished device
// gives. Anything else (EAGAIN above all, which QSerialPort reports as a
// resource error too) is a hiccup of the port.
bool deviceVanished(QSerialPort& port, const QString& path)
{
#ifdef Q_OS_UNIX
    if (!QFileInfo::exists(path) || deviceHungUp(port))
        return true;
    termios settings{};
    if (::tcgetattr(static_cast<int>(port.handle()), &settings) != 0)
        return errno == EIO || errno == ENXIO || errno == ENODEV || errno == EBADF;
    return false;
#else
    Q_UNUSED(port);
    Q_UNUSED(path);
    return true;
#endif
}

// The lock file is named after the device path, so resolve links first: a
// mapping to a symlink and one to its target must lock the same device.
// Windows names ports (COMn), not files, and takes no lock file: the name stays as it is.
QString canonicalDevice(const QString& device)
{
#ifdef Q_OS_UNIX
    const QFileInfo info(device);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
#else
    return device;
#endif
}

// The native handle as a number: a descriptor on Unix, a HANDLE (a pointer) on Windows.
template <typename Handle>
long long handleNumber(Handle handle)
{
    if constexpr (std::is_pointer_v<Handle>)
        return static_cast<long long>(reinterpret_cast<std::intptr_t>(handle));
    else
        return static_cast<long long>(handle);
}

} // namespace

void SerialChannelTestHook::setBeforeWritePurge(std::function<void(long long)> hook)
{
    QMutexLocker lock(&hookMutex);
    beforeWritePurgeHook = std::move(hook);
}

// Received bytes on their way from the reader thread to the user-interface
// thread. At most one wake-up is outstanding: the reader posts one when it
// hands over, the user-interface thread takes everything.
// Each read's bytes carry the time they were read, and the earliest time they
// can have come in (the read before, or the write before, whose purge dropped
// whatever was waiting), as marks at the read's offset.
struct ReceiveQueue {
    mutable QMutex mutex;
    QByteArray bytes;
    struct Mark {
        qsizetype offset;
        qint64 readAt;
        qint64 earliest;
    };
    std::vector<Mark> marks;
    // Requests written by the reader thread on its own (see
    // SerialChannel::enqueue), at the offset of the first byte read after them,
    // so that they are announced in the line's order.
    struct Sent {
        qsizetype offset;
        QByteArray bytes;
        qint64 at; // -1: the write failed
    };
    std::vector<Sent> sent;
    bool wakePosted = false;
    // Bytes that found the queue full, since the user-interface thread last
    // took it: a device that sends faster than the program reads must not
    // grow memory without bound.
    qint64 dropped = 0;
};

class SerialReader : public QObject {
    Q_OBJECT
public:
    struct OpenResult {
        SerialChannel::OpenFailure failure = SerialChannel::OpenFailure::None;
        QString error;
    };

    SerialReader(ReceiveQueue& queue, std::function<void()> wake, std::function<void()> lost)
        : queue_(queue), wake_(std::move(wake)), lost_(std::move(lost)), quiet_(this)
    {
        quiet_.setSingleShot(true);
        quiet_.setTimerType(Qt::PreciseTimer);
        connect(&quiet_, &QTimer::timeout, this, [this] {
            burst_ = 0;
            handOver();
        });
    }

    // Any thread: work for the reader thread is on its way, so a gathering
    // under way ends now rather than holding that work up.
    void interruptGathering();
    // Reader thread: the work that interruptGathering announced has begun.
    void workArrived();

    // Everything below runs on the reader thread.
    OpenResult open(const QString& device, int baud);
    // The line time the bytes were handed to the driver, or -1 when the write
    // failed. They go once the line has been quiet for quietUs.
    qint64 write(const QByteArray& bytes, qint64 quietUs = 0);
    // The same, told through the receive queue rather than to a waiting caller.
    void writeQueued(const QByteArray& bytes, qint64 quietUs);
    bool changeBaud(int baud);
    void close();
#ifdef Q_OS_UNIX
    bool writeToDevice(const QByteArray& bytes, const QDeadlineTimer& deadline);
#endif

private:
    void onReadyRead();
    void handOver();
    // The hand-over's silence and gathering follow the line's speed.
    void followBaud(int baud);
    void awaitQuiet(qint64 quietUs);
    void onError(QSerialPort::SerialPortError error);
    OpenResult fail(SerialChannel::OpenFailure failure, const QString& error);

    ReceiveQueue& queue_;
    std::function<void()> wake_;
    std::function<void()> lost_;
    QSerialPort* port_ = nullptr;
    QString path_;
    bool gone_ = false;
    // A meter at 9600 baud delivers its reply a byte at a time. Waking the
    // user-interface thread for each one cost more than everything else the
    // program does at idle, so bytes are handed over once the line has been
    // quiet for 3.5 character times, or at once when a whole read reply is in.
    QTimer quiet_;
    // Waking this thread for every byte cost as much again, nearly all of it
    // in the kernel; so within a burst it lets bytes gather before reading
    // again (see gatherAfterRead). Work from the user-interface thread cuts a
    // gathering short.
    void gatherAfterRead(qsizetype readBytes, qsizetype pending, qint64 sinceLastReadUs);
    qint64 charUs_ = 0;
    qint64 byteUs_ = 0;        // the pace of the burst under way: a character time or less
    qint64 gatheredBytes_ = 0; // what the gathering before the last read allowed for, 0 after none
    QMutex gatherMutex_;
    QWaitCondition gatherEnd_;
    bool workWaiting_ = false;
    qint64 lastReadAt_ = -1;
    qint64 lastWriteAt_ = -1;
    qsizetype lastWriteBytes_ = 0;
    // Bytes read since the line was last quiet, written to or handed a whole
    // reply's worth: how far a reply under way has come.
    qsizetype burst_ = 0;
};

namespace {

// The longest frame the meter sends: a read reply.
constexpr qsizetype HandOverBytes = MeterRegisters::ReadReplyLength;
// Above 19200 baud (a character time under 521 us).
constexpr qint64 EarlyHandOverBelowCharUs = 500;
// The meter's frames other than a read reply: its answer to a write (the
// request's 8 bytes again) and its refusal (5).
constexpr qsizetype LongestShortFrame = 8;
constexpr qint64 LongestGatheringUs = 100'000;
// At most this much is delivered between two looks at the clock.
constexpr qsizetype DeliveryChunk = 4096;
// What may wait for the user-interface thread: far more than any meter sends
// between two of its turns, far less than memory.
constexpr qsizetype QueueBound = 1 << 16;
// The user-interface thread delivers for this long at most before it lets
// other events in, when bytes keep coming.
constexpr qint64 LongestDeliveryMs = 20;
// A line that never falls quiet (a device streaming text) must not hold a
// request back for ever: past this it goes out all the same.
constexpr qint64 LongestQuietWaitUs = 100'000;

// A sleep ends late by the system's timer slack and a wake-up (70-80 us on
// Linux by default), which would lengthen the silence before every request by
// as much: at 115200 baud a quarter of it. So the reader sleeps until shortly
// before the silence ends and watches the clock for the rest.
constexpr qint64 WatchClockLastUs = 100;

void sleepUntilLineTime(qint64 until)
{
    for (;;) {
        const qint64 left = until - lineTimeNowUs();
        if (left <= 0)
            return;
        if (left > WatchClockLastUs)
            QThread::usleep(static_cast<unsigned long>(left - WatchClockLastUs));
        else
            QThread::yieldCurrentThread();
    }
}

int quietGapMs(int baud)
{
    if (baud <= 0)
        return 1;
    const double ms = 35.0 * 1000.0 / baud;
    return std::max(1, static_cast<int>(std::ceil(ms)));
}


// Takes the first DeliveryChunk bytes of the queue (all of a meter's frames)
// with their marks; what stays begins with a mark of its own.
void takeChunk(ReceiveQueue& queue, QByteArray& batch, std::vector<ReceiveQueue::Mark>& marks,
               std::vector<ReceiveQueue::Sent>& sent)
{
    if (queue.bytes.size() <= DeliveryChunk) {
        batch.swap(queue.bytes);
        marks.swap(queue.marks);
        sent.swap(queue.sent);
        return;
    }
    std::vector<ReceiveQueue::Sent> laterSent;
    for (ReceiveQueue::Sent& request : queue.sent) {
        if (request.offset < DeliveryChunk) {
            sent.push_back(std::move(request));
        } else {
            request.offset -= DeliveryChunk;
            laterSent.push_back(std::move(request));
        }
    }
    queue.sent.swap(laterSent);
    batch = queue.bytes.left(DeliveryChunk);
    queue.bytes.remove(0, DeliveryChunk);
    std::size_t split = 0;
    while (split < queue.marks.size() && queue.marks[split].offset < DeliveryChunk)
        ++split;
    marks.assign(queue.marks.begin(), queue.marks.begin() + std::ptrdiff_t(split));
    std::vector<ReceiveQueue::Mark> rest(queue.marks.begin() + std::ptrdiff_t(split), queue.marks.end());
    for (ReceiveQueue::Mark& mark : rest)
        mark.offset -= DeliveryChunk;
    if ((rest.empty() || rest.front().offset > 0) && !marks.empty())
        rest.insert(rest.begin(), {0, marks.back().readAt, marks.back().earliest});
    queue.marks.swap(rest);
}

} // namespace

SerialReader::OpenResult SerialReader::fail(SerialChannel::OpenFailure failure, const QString& error)
{
    qCDebug(lcSerial) << "open failed:" << error;
    close();
    return {failure, error};
}

SerialReader::OpenResult SerialReader::open(const QString& device, int baud)
{
    using F = SerialChannel::OpenFailure;
    const QString path = canonicalDevice(device);
#ifdef Q_OS_UNIX
    // QSerialPort reports a missing device and a refused one alike in places;
    // asking first keeps "absent" and "not allowed" apart from "in use".
    if (!QFileInfo::exists(path))
        return fail(F::Missing, QStringLiteral("%1: no such device").arg(device));
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return fail(F::NoPermission, QStringLiteral("%1: permission denied").arg(device));
#endif

    port_ = new QSerialPort(this);
    path_ = path;
    port_->setPortName(path);
    if (!port_->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_->error();
        const QString text = QStringLiteral("%1: %2").arg(device, port_->errorString());
        if (error == QSerialPort::DeviceNotFoundError)
            return fail(F::Missing, text);
        if (error == QSerialPort::PermissionError || error == QSerialPort::OpenError)
            return fail(F::Busy, text);
        // Opened, but the terminal settings were refused: no serial line.
        if (error == QSerialPort::UnsupportedOperationError)
            return fail(F::Configuration, text);
        return fail(F::Other, text);
    }
    if (!claimExclusiveUse(*port_))
        return fail(F::Busy, QStringLiteral("%1: in use").arg(device));

    if (!port_->setBaudRate(baud) || !port_->setDataBits(QSerialPort::Data8)
        || !port_->setParity(QSerialPort::NoParity) || !port_->setStopBits(QSerialPort::OneStop)
        || !port_->setFlowControl(QSerialPort::NoFlowControl)) {
        return fail(F::Configuration, QStringLiteral("%1: %2").arg(device, port_->errorString()));
    }
    // A pseudo-terminal or an adapter without modem lines refuses this; the
    // line works all the same.
    if (!port_->setRequestToSend(true)) {
        qCDebug(lcSerial) << "RTS not asserted:" << port_->errorString();
        port_->clearError();
    }
    port_->clear(QSerialPort::AllDirections);
    followBaud(baud);

    connect(port_, &QSerialPort::readyRead, this, &SerialReader::onReadyRead);
    connect(port_, &QSerialPort::errorOccurred, this, &SerialReader::onError);
    qCDebug(lcSerial) << "opened" << path << "at" << baud;
    return {};
}

// The end of the last frame on the line, either way, is what other devices
// on it see as its end: a request waits until the line has been quiet that
// long after it. Bytes still waiting in the driver came later than the last
// read; they count as the line busy now.
void SerialReader::awaitQuiet(qint64 quietUs)
{
    if (quietUs <= 0 || !port_)
        return;
    const qint64 latest = lineTimeNowUs() + quietUs + LongestQuietWaitUs;
    for (;;) {
        const qint64 wireEnd = lastWriteAt_ < 0 ? -1 : lastWriteAt_ + lastWriteBytes_ * charUs_;
        const qint64 last = std::max(lastReadAt_, wireEnd);
        const qint64 now = lineTimeNowUs();
        if (last < 0 || now >= latest)
            return;
        if (now >= last + quietUs) {
#ifdef Q_OS_UNIX
            int waiting = 0;
            if (::ioctl(static_cast<int>(port_->handle()), FIONREAD, &waiting) == 0 && waiting > 0) {
                lastReadAt_ = now;
                continue;
            }
#endif
            return;
        }
        sleepUntilLineTime(std::min(last + quietUs, latest));
    }
}

void SerialReader::writeQueued(const QByteArray& bytes, qint64 quietUs)
{
    // A failed write is told as a line time of -1.
    const qint64 sentAt = write(bytes, quietUs);
    bool postWake = false;
    {
        QMutexLocker lock(&queue_.mutex);
        queue_.sent.push_back({queue_.bytes.size(), bytes, sentAt});
        if (!queue_.wakePosted) {
            queue_.wakePosted = true;
            postWake = true;
        }
    }
    if (postWake)
        wake_();
}

qint64 SerialReader::write(const QByteArray& bytes, qint64 quietUs)
{
    if (!port_ || !port_->isOpen())
        return -1;
    awaitQuiet(quietUs);
    runBeforeWritePurgeHook(handleNumber(port_->handle()));
    // Input still waiting in the driver is an answer nobody waits for any more;
    // what was already handed over stays in the queue. Output is left alone: the
    // previous send's bytes may still be leaving the driver (the password is
    // followed at once by a read request), and purging them would lose them.
    port_->clear(QSerialPort::Input);
    const qint64 sentAt = lineTimeNowUs();
    lastWriteAt_ = sentAt;
    lastWriteBytes_ = bytes.size();
    burst_ = 0;
    // The line's own worst case: 1000 ms a byte plus 1000 ms.
    QDeadlineTimer deadline(1000LL * bytes.size() + 1000);
#ifdef Q_OS_UNIX
    // Straight to the device: the port's own buffered write took three more
    // rounds of this thread's event loop for every request.
    const bool written = writeToDevice(bytes, deadline);
#else
    if (port_->write(bytes) != bytes.size())
        return -1;
    while (port_ && port_->isOpen() && port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            break;
    }
    const bool written = port_ && port_->isOpen() && port_->bytesToWrite() == 0;
#endif
    // What a failed write left behind must not go out later, when nobody
    // expects it any more.
    if (!written && port_ && port_->isOpen())
        port_->clear(QSerialPort::Output);
    qCDebug(lcSerial) << "wrote" << bytes.size() << "bytes:" << written;
    return written ? sentAt : -1;
}

#ifdef Q_OS_UNIX
bool SerialReader::writeToDevice(const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    const int fd = static_cast<int>(port_->handle());
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(left));
        if (n > 0) {
            data += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // The driver takes no more for now (output stopped, a full queue).
        const qint64 waitMs = deadline.remainingTime();
        if (waitMs == 0)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<qint64>(waitMs, INT_MAX))) < 0 && errno != EINTR)
            return false;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
    }
    return true;
}
#endif

bool SerialReader::changeBaud(int baud)
{
    if (!port_ || !port_->isOpen() || !port_->setBaudRate(baud))
        return false;
    // Bytes read at the old speed are noise at the new one.
    port_->clear(QSerialPort::Input);
    followBaud(baud);
    return true;
}

void SerialReader::followBaud(int baud)
{
    quiet_.setInterval(quietGapMs(baud));
    charUs_ = baud > 0 ? 10'000'000 / baud : 0;
    byteUs_ = charUs_;
    gatheredBytes_ = 0;
    burst_ = 0;
}

void SerialReader::close()
{
    quiet_.stop();
    if (!port_)
        return;
    port_->disconnect(this);
    port_->close();
    delete port_;
    port_ = nullptr;
}

void SerialReader::onReadyRead()
{
    if (!port_)
        return;
    const QByteArray data = port_->readAll();
    if (data.isEmpty())
        return;
    const qint64 readAt = lineTimeNowUs();
    qsizetype pending = 0;
    {
        QMutexLocker lock(&queue_.mutex);
        const qsizetype room = std::max<qsizetype>(0, QueueBound - queue_.bytes.size());
        const qsizetype taken = std::min(room, data.size());
        if (taken > 0) {
            queue_.marks.push_back({queue_.bytes.size(), readAt, std::max(lastReadAt_, lastWriteAt_)});
            queue_.bytes.append(data.constData(), taken);
        }
        queue_.dropped += data.size() - taken;
        pending = queue_.bytes.size();
    }
    const qint64 sinceLastRead = lastReadAt_ < 0 ? 0 : readAt - lastReadAt_;
    lastReadAt_ = readAt;
    const qsizetype before = burst_;
    burst_ += data.size();
    if (burst_ >= HandOverBytes || pending >= HandOverBytes) {
        burst_ = 0;
        handOver();
    } else {
        // On a fast line the window would take longer over the first 86
        // bytes of a reply than the last three take on the line: it gets them
        // while those are under way, and the end of the reply alone after.
        if (charUs_ > 0 && charUs_ < EarlyHandOverBelowCharUs && before < HandOverBytes - 3
            && burst_ >= HandOverBytes - 3)
            handOver();
        gatherAfterRead(data.size(), burst_, sinceLastRead);
        // Counted from now: the line was not watched while bytes gathered.
        quiet_.start();
    }
}

// A burst that has gone on for a while is likely to go on. The first gathering
// allows for two bytes more than the meter's short frames take; a burst longer
// than them gathers for the rest of a read reply (100 ms of the line at most,
// twice the bytes waiting at least). A read reply at 9600 baud takes three
// reads instead of thirty. A gathering is cut short when the last read shows
// the line fell silent during the one before (a frame ended). On a slow line it
// ends with the reply's last byte, which is then read with the rest; on a fast
// line, where a timer is late by more than a character, three bytes before,
// which are read as they come. Bytes that come faster than the baud rate (a
// pseudo-terminal, a driver catching up) are gathered at their own pace, so a
// gathering never runs past the end of a reply. Byte times stay those of their
// reads (spaced back a character apart), so a frame that ends during a
// gathering is timed late by at most that gathering.
void SerialReader::gatherAfterRead(qsizetype readBytes, qsizetype pending, qint64 sinceLastReadUs)
{
    const qint64 allowedFor = gatheredBytes_;
    gatheredBytes_ = 0;
    const qsizetype tail = charUs_ < EarlyHandOverBelowCharUs ? 3 : 0;
    if (charUs_ <= 0 || pending >= HandOverBytes - tail)
        return;
    if (allowedFor > 0) {
        if (readBytes < allowedFor - 1)
            return;
        byteUs_ = std::max<qint64>(1, std::min(byteUs_, sinceLastReadUs / readBytes));
    }
    // Past the end of a short frame, so that the next read shows it ended;
    // a burst longer than one is a read reply or text.
    qint64 bytes = pending <= LongestShortFrame ? std::max<qint64>(3, LongestShortFrame + 2 - pending)
                                                : std::max(2 * pending, LongestGatheringUs / byteUs_);
    bytes = std::min<qint64>(bytes, HandOverBytes - tail - pending);
    QMutexLocker lock(&gatherMutex_);
    if (workWaiting_)
        return;
    QDeadlineTimer until(std::chrono::microseconds(bytes * byteUs_), Qt::PreciseTimer);
    while (!workWaiting_ && !until.hasExpired())
        gatherEnd_.wait(&gatherMutex_, until);
    if (!workWaiting_)
        gatheredBytes_ = bytes;
}

void SerialReader::interruptGathering()
{
    QMutexLocker lock(&gatherMutex_);
    workWaiting_ = true;
    gatherEnd_.wakeAll();
}

void SerialReader::workArrived()
{
    QMutexLocker lock(&gatherMutex_);
    workWaiting_ = false;
}

namespace {

// Runs work on the reader thread and waits for it; a gathering under way
// there ends first.
template <typename Work>
void runOnReader(SerialReader* reader, Work&& work)
{
    reader->interruptGathering();
    QMetaObject::invokeMethod(
        reader,
        [&] {
            reader->workArrived();
            work();
        },
        Qt::BlockingQueuedConnection);
}

} // namespace

void SerialReader::handOver()
{
    quiet_.stop();
    gatheredBytes_ = 0;
    byteUs_ = charUs_;
    bool postWake = false;
    {
        QMutexLocker lock(&queue_.mutex);
        if (!queue_.bytes.isEmpty() && !queue_.wakePosted) {
            queue_.wakePosted = true;
            postWake = true;
        }
    }
    if (postWake)
        wake_();
}

void SerialReader::onError(QSerialPort::SerialPortError error)
{
    if (gone_ || !port_)
        return;
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (!deviceVanished(*port_, path_)) {
        if (error == QSerialPort::ResourceError) {
            // The port stopped reading with the error. It reads on, a moment
            // later, so that an error that keeps coming cannot spin this thread;
            // the driver holds what arrives meanwhile.
            qCDebug(lcSerial) << "transient port error, reading on:" << port_->errorString();
            port_->clearError();
            QTimer::singleShot(TransientRetryMs, this, [this] {
                if (port_ && !gone_)
                    onReadyRead();
            });
        }
        return;
    }
    qCDebug(lcSerial) << "device lost:" << port_->errorString();
    // Close at once so the dead descriptor stops waking this thread; the
    // channel finishes the job on its own thread.
    gone_ = true;
    port_->disconnect(this);
    port_->close();
    lost_();
}

struct SerialChannel::Impl {
    ReceiveQueue queue;
    QThread* thread = nullptr;
    SerialReader* reader = nullptr;
    // Changes on every open and close, so that nothing of an earlier opening
    // (a posted wake-up, a loss report) acts on a later one.
    std::uint64_t session = 0;
    bool delivering = false;
    qint64 currentByteTime = -1;
    qint64 droppedBytes = 0; // since the channel opened
    qint64 charTimeUs = 0; // of the line as opened
};

SerialChannel::SerialChannel(const QSettings& settings, QObject* parent)
    : ByteLink(parent), settings_(settings), d_(std::make_unique<Impl>())
{
}

SerialChannel::~SerialChannel()
{
    closeChannel();
}

void SerialChannel::setPortNumber(int n)
{
    portNumber_ = n < 1 ? 1 : n;
}

void SerialChannel::setBaudRate(int baud)
{
    baudRate_ = baud < 0 ? 0 : baud;
}

QString SerialChannel::deviceName() const
{
    return device_.isEmpty() ? portDeviceName(portNumber_, settings_) : device_;
}

int SerialChannel::changeBaudRate(int baud)
{
    setBaudRate(baud);
    if (!d_->thread)
        return 0;
    SerialReader* reader = d_->reader;
    bool changed = false;
    const int rate = baudRate_;
    runOnReader(reader, [&] { changed = reader->changeBaud(rate); });
    if (changed)
        d_->charTimeUs = rate > 0 ? 10'000'000 / rate : 0;
    return changed ? 1 : 0;
}

bool SerialChannel::isOpen() const
{
    return d_->thread != nullptr;
}

int SerialChannel::pendingByteCount() const
{
    QMutexLocker lock(&d_->queue.mutex);
    return static_cast<int>(d_->queue.bytes.size());
}

int SerialChannel::openChannel()
{
    closeChannel();
    lastOpenFailure_ = OpenFailure::None;
    lastOpenError_.clear();
    if (portNumber_ < 1)
        return 0;

    const std::uint64_t session = d_->session;
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("serial reader"));
    auto* reader = new SerialReader(
        d_->queue,
        [this] { QMetaObject::invokeMethod(this, [this] { deliverPending(); }, Qt::QueuedConnection); },
        [this, session] {
            QMetaObject::invokeMethod(this, [this, session] { onReaderLostDevice(session); }, Qt::QueuedConnection);
        });
    reader->moveToThread(thread);
    thread->start();

    const QString device = deviceName();
    const int baud = baudRate_;
    SerialReader::OpenResult result;
    QMetaObject::invokeMethod(reader, [&] { result = reader->open(device, baud); }, Qt::BlockingQueuedConnection);
    if (result.failure != OpenFailure::None) {
        thread->quit();
        thread->wait();
        delete reader;
        delete thread;
        lastOpenFailure_ = result.failure;
        lastOpenError_ = result.error;
        return 0;
    }
    d_->thread = thread;
    d_->reader = reader;
    d_->charTimeUs = baud > 0 ? 10'000'000 / baud : 0;
    return 1;
}

void SerialChannel::closeChannel()
{
    if (d_->thread) {
        SerialReader* reader = d_->reader;
        runOnReader(reader, [reader] { reader->close(); });
        d_->thread->quit();
        d_->thread->wait();
        delete reader;
        delete d_->thread;
        d_->reader = nullptr;
        d_->thread = nullptr;
    }
    ++d_->session;
    QMutexLocker lock(&d_->queue.mutex);
    d_->queue.bytes.clear();
    d_->queue.marks.clear();
    d_->queue.sent.clear();
    d_->queue.wakePosted = false;
    d_->queue.dropped = 0;
    d_->droppedBytes = 0;
}

int SerialChannel::sendBytes(const std::vector<std::uint8_t>& bytes)
{
    if (!d_->thread)
        return 0;
    if (bytes.empty())
        return 1;
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    return send(data, 0) ? 1 : 0;
}

bool SerialChannel::send(const QByteArray& bytes, qint64 quietUs)
{
    if (!d_->thread)
        return false;
    if (bytes.isEmpty())
        return true;
    SerialReader* reader = d_->reader;
    qint64 sentAt = -1;
    runOnReader(reader, [&] { sentAt = reader->write(bytes, quietUs); });
    if (sentAt < 0)
        return false;
    emit bytesSent(bytes, sentAt);
    return true;
}

bool SerialChannel::enqueue(const QByteArray& bytes, qint64 quietUs)
{
    if (!d_->thread)
        return false;
    if (bytes.isEmpty())
        return true;
    SerialReader* reader = d_->reader;
    reader->interruptGathering();
    QMetaObject::invokeMethod(
        reader,
        [reader, bytes, quietUs] {
            reader->workArrived();
            reader->writeQueued(bytes, quietUs);
        },
        Qt::QueuedConnection);
    return true;
}

qint64 SerialChannel::charTimeUs() const
{
    return d_->thread ? d_->charTimeUs : 0;
}

int SerialChannel::sendText(const std::string& text)
{
    const std::string::size_type end = text.find('\0');
    const std::string_view bytes(text.data(), end == std::string::npos ? text.size() : end);
    return sendBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void SerialChannel::deliverPending()
{
    // A handler that runs a nested event loop gets no bytes meanwhile: the
    // delivery it interrupted goes on after it returns, in order.
    if (d_->delivering)
        return;
    d_->delivering = true;
    const QPointer<SerialChannel> alive(this);
    const std::uint64_t session = d_->session;
    QElapsedTimer delivering;
    delivering.start();
    for (;;) {
        QByteArray batch;
        std::vector<ReceiveQueue::Mark> marks;
        std::vector<ReceiveQueue::Sent> sent;
        qint64 dropped = 0;
        {
            QMutexLocker lock(&d_->queue.mutex);
            if (!d_->queue.bytes.isEmpty() && delivering.elapsed() >= LongestDeliveryMs) {
                // More keeps coming: the rest after the events waiting meanwhile.
                d_->queue.wakePosted = true;
                QMetaObject::invokeMethod(this, [this] { deliverPending(); }, Qt::QueuedConnection);
                break;
            }
            takeChunk(d_->queue, batch, marks, sent);
            std::swap(dropped, d_->queue.dropped);
            // While bytes are left this delivery goes on (or posts its own
            // sequel): the reader thread need not post another.
            if (d_->queue.bytes.isEmpty())
                d_->queue.wakePosted = false;
        }
        if (dropped > 0) {
            d_->droppedBytes += dropped;
            emit inputDropped(d_->droppedBytes);
            if (!alive)
                return;
        }
        std::size_t nextSent = 0;
        // Announces the requests written before byte i was read; false when
        // a handler closed or reopened the channel.
        auto announceSent = [&](qsizetype i) {
            for (; nextSent < sent.size() && sent[nextSent].offset <= i; ++nextSent) {
                if (sent[nextSent].at >= 0)
                    emit bytesSent(sent[nextSent].bytes, sent[nextSent].at);
                else
                    emit sendFailed(sent[nextSent].bytes);
                if (!alive)
                    return false;
                if (d_->session != session) {
                    d_->delivering = false;
                    return false;
                }
            }
            return true;
        };
        if (batch.isEmpty()) {
            if (!announceSent(0))
                return;
            if (sent.empty())
                break;
            continue;
        }
        std::size_t mark = 0;
        ReceiveQueue::Mark read{0, -1, -1};
        qsizetype readEnd = 0;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (!announceSent(i))
                return;
            while (mark < marks.size() && marks[mark].offset <= i) {
                read = marks[mark];
                ++mark;
                readEnd = mark < marks.size() ? marks[mark].offset : batch.size();
            }
            // The line brings at most one byte a character time, so the bytes
            // of one read came in no later than that far apart before it; a
            // read that gathered bytes must not look like a silence before them.
            const qint64 spaced = read.readAt - (readEnd - 1 - i) * d_->charTimeUs;
            d_->currentByteTime = std::max({d_->currentByteTime, read.earliest, spaced});
            emit received(QByteArray::fromRawData(batch.constData() + i, 1), d_->currentByteTime);
            if (!alive)
                return;
            if (d_->session == session)
                emit byteReceived(static_cast<int>(static_cast<unsigned char>(batch[i])));
            if (!alive)
                return;
            // A handler closed or reopened the channel: the rest is discarded.
            if (d_->session != session) {
                d_->delivering = false;
                return;
            }
        }
        if (!announceSent(batch.size()))
            return;
    }
    d_->delivering = false;
}

qint64 SerialChannel::currentByteTimeUs() const
{
    return d_->currentByteTime;
}

void SerialChannel::onReaderLostDevice(std::uint64_t session)
{
    if (session != d_->session || !d_->thread)
        return;
    closeChannel();
    emit deviceLost();
}

#include "serialchannel.moc"

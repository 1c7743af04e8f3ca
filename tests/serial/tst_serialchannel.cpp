#include "ptypair.h"
#include "serial/channeltesthook.h"
#include "link/linetime.h"
#include "serial/portname.h"
#include "serial/serialchannel.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

std::vector<std::uint8_t> toVector(const QByteArray& bytes)
{
    return {bytes.begin(), bytes.end()};
}

double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits, without running the event loop, until the reader thread has taken
// `count` bytes into the channel's queue.
bool waitQueued(const SerialChannel& channel, int count, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (channel.pendingByteCount() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Records every byteReceived with what the test needs to judge it.
struct Receiver {
    QList<int> values;
    int nested = 0;      // an event raised while another was still being handled
    int offThread = 0;   // an event raised outside the user-interface thread
    bool inHandler = false;
    std::function<void(int)> onByte; // extra work done inside the handler

    void attach(SerialChannel& channel)
    {
        QObject::connect(&channel, &SerialChannel::byteReceived, &channel, [this](int value) {
            if (inHandler)
                ++nested;
            if (QThread::currentThread() != qApp->thread())
                ++offThread;
            inHandler = true;
            values.append(value);
            if (onByte)
                onByte(value);
            inHandler = false;
        });
    }
};

} // namespace

class TestSerialChannel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deliversEachByteOnceInOrder_data();
    void deliversEachByteOnceInOrder();
    void bytesDuringAHandlerWaitForIt_data();
    void bytesDuringAHandlerWaitForIt();
    void purgeBeforeWriteKeepsQueuedBytes();
    void closeDiscardsUndelivered_data();
    void closeDiscardsUndelivered();
    void openOnOpenChannelReopens();
    void secondChannelOnSameDeviceRefused_data();
    void secondChannelOnSameDeviceRefused();
    void sendsWriteExactlyTheirBytes_data();
    void sendsWriteExactlyTheirBytes();
    void backToBackSendsAllReachTheLine();
    void floodIsBoundedAndTheLoopKeepsTurning();
    void sendWaitsForTheLineToBeQuiet_data();
    void sendWaitsForTheLineToBeQuiet();
    void queuedRequestIsAnnouncedInTheLinesOrder();
    void bytesCarryTheirLineTimes();
    void bytesTricklingInAreHandedOverTogether_data();
    void bytesTricklingInAreHandedOverTogether();
    void shortFramesAreNotHeldForAReply_data();
    void shortFramesAreNotHeldForAReply();
    void sendDuringAGatheringGoesOutAtOnce();
    void handOverFollowsAChangedBaudRate();
    void stalledWriteFailsWithinItsLimit();
    void sendsWithPortClosedWriteNothing_data();
    void sendsWithPortClosedWriteNothing();
    void openFailuresAreClassified();
    void vanishedAdapterClosesQuietly();
    void baudRateChangesOnTheOpenLine();
    void deviceOverridesTheComNumber();
    void portDeviceNames_data();
    void portDeviceNames();
    void settingsAreClamped_data();
    void settingsAreClamped();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<PtyPair> pty_;

    // A channel on COM1, mapped to the pseudo-terminal.
    std::unique_ptr<SerialChannel> openedChannel(int baud = 9600);
};

void TestSerialChannel::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    settings_ = std::make_unique<QSettings>(dir_->filePath(QStringLiteral("QRVL_PM4.conf")), QSettings::IniFormat);
    pty_ = std::make_unique<PtyPair>();
    QVERIFY(pty_->isValid());
    settings_->setValue(QStringLiteral("ports/COM1"), pty_->slavePath());
}

void TestSerialChannel::cleanup()
{
    SerialChannelTestHook::setBeforeWritePurge({});
    pty_.reset();
    settings_.reset();
    dir_.reset();
}

std::unique_ptr<SerialChannel> TestSerialChannel::openedChannel(int baud)
{
    auto channel = std::make_unique<SerialChannel>(*settings_);
    channel->setPortNumber(1);
    channel->setBaudRate(baud);
    if (channel->openChannel() != 1)
        qWarning() << "open failed:" << channel->lastOpenError();
    return channel;
}

void TestSerialChannel::deliversEachByteOnceInOrder_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray reply;
    for (int i = 0; i < 89; ++i)
        reply.append(static_cast<char>((i * 37 + 11) & 0xFF));
    QTest::newRow("89 bytes in one burst") << reply;
    QTest::newRow("FF") << hex("FF");
    QTest::newRow("00 80 7F FF") << hex("00807FFF");
    QTest::newRow("01 03 54 (start of a reply)") << hex("010354");
}

// One event per byte, in arrival order, 0..255 (never negative), on the
// user-interface thread, none while another is being handled, and none
// outside the event loop.
void TestSerialChannel::deliversEachByteOnceInOrder()
{
    QFETCH(QByteArray, bytes);
    auto channel = openedChannel();
    QVERIFY(channel->isOpen());
    Receiver receiver;
    receiver.attach(*channel);

    pty_->write(bytes);
    QVERIFY(waitQueued(*channel, static_cast<int>(bytes.size())));
    QCOMPARE(receiver.values.size(), 0);

    QTRY_COMPARE(receiver.values.size(), bytes.size());
    QList<int> expected;
    for (const char b : std::as_const(bytes))
        expected.append(static_cast<unsigned char>(b));
    QCOMPARE(receiver.values, expected);
    QCOMPARE(receiver.nested, 0);
    QCOMPARE(receiver.offThread, 0);
    QTest::qWait(100);
    QCOMPARE(receiver.values.size(), bytes.size());
}

void TestSerialChannel::bytesDuringAHandlerWaitForIt_data()
{
    QTest::addColumn<bool>("sendInHandler");
    QTest::newRow("handler waits 200 ms") << false;
    QTest::newRow("handler blocked in a send, then waits 200 ms") << true;
}

void TestSerialChannel::bytesDuringAHandlerWaitForIt()
{
    QFETCH(bool, sendInHandler);
    auto channel = openedChannel();
    QVERIFY(channel->isOpen());
    Receiver receiver;
    receiver.attach(*channel);

    QByteArray later;
    for (int i = 1; i <= 88; ++i)
        later.append(static_cast<char>(i));
    int seenInsideHandler = -1;
    const QByteArray request = hex("01030000002AC415");
    QByteArray peerGot;
    // The meter answers the request as soon as it has it, while the handler
    // that sent it is still blocked or waiting.
    std::jthread peer;
    receiver.onByte = [&](int value) {
        if (value != 0)
            return;
        if (sendInHandler) {
            peer = std::jthread([&] {
                peerGot = pty_->read(8, 5000);
                pty_->write(later);
            });
            QCOMPARE(channel->sendBytes(toVector(request)), 1);
        } else {
            pty_->write(later);
        }
        QVERIFY(waitQueued(*channel, static_cast<int>(later.size())));
        QThread::msleep(200);
        seenInsideHandler = static_cast<int>(receiver.values.size());
    };

    pty_->write(hex("00"));
    QTRY_COMPARE(receiver.values.size(), 1 + later.size());
    if (peer.joinable())
        peer.join();
    QCOMPARE(seenInsideHandler, 1);
    QCOMPARE(receiver.nested, 0);
    QCOMPARE(receiver.values.first(), 0);
    for (int i = 1; i <= 88; ++i)
        QCOMPARE(receiver.values.at(i), i);
    if (sendInHandler)
        QCOMPARE(peerGot, request);
}

// The purge that precedes a write drops what still waits in the driver, while
// what the reader thread had already queued is delivered after the send.
void TestSerialChannel::purgeBeforeWriteKeepsQueuedBytes()
{
    auto channel = openedChannel();
    QVERIFY(channel->isOpen());
    Receiver receiver;
    receiver.attach(*channel);

    const QByteArray queued = hex("0A0B0C");
    const QByteArray waiting = hex("DDEEFF");
    pty_->write(queued);
    QVERIFY(waitQueued(*channel, 3));

    bool waitingInDriver = false;
    SerialChannelTestHook::setBeforeWritePurge([&](long long handle) {
        pty_->write(waiting);
        QDeadlineTimer deadline(5000);
        int available = 0;
        while (!deadline.hasExpired()) {
            if (::ioctl(static_cast<int>(handle), FIONREAD, &available) == 0 && available >= waiting.size())
                break;
            QThread::msleep(5);
        }
        waitingInDriver = available >= waiting.size();
    });
    const QByteArray request = hex("01030000002AC415");
    QCOMPARE(channel->sendBytes(toVector(request)), 1);
    SerialChannelTestHook::setBeforeWritePurge({});
    QVERIFY(waitingInDriver);
    QCOMPARE(pty_->read(8, 2000), request);

    QTRY_COMPARE(receiver.values.size(), 3);
    QTest::qWait(200);
    QCOMPARE(receiver.values, (QList<int>{0x0A, 0x0B, 0x0C}));
}

void TestSerialChannel::closeDiscardsUndelivered_data()
{
    QTest::addColumn<bool>("fromHandler");
    QTest::newRow("close between events") << false;
    QTest::newRow("close inside byteReceived") << true;
}

void TestSerialChannel::closeDiscardsUndelivered()
{
    QFETCH(bool, fromHandler);
    auto channel = openedChannel();
    QVERIFY(channel->isOpen());
    Receiver receiver;
    receiver.attach(*channel);
    if (fromHandler)
        receiver.onByte = [&](int) { channel->closeChannel(); };

    QByteArray burst(40, '\x55');
    pty_->write(burst);
    // The wake-up for these bytes is already posted when the channel closes.
    QVERIFY(waitQueued(*channel, static_cast<int>(burst.size())));
    if (!fromHandler)
        channel->closeChannel();
    QTest::qWait(300);
    QCOMPARE(receiver.values.size(), fromHandler ? 1 : 0);
    QVERIFY(!channel->isOpen());
    QCOMPARE(channel->pendingByteCount(), 0);
}

void TestSerialChannel::openOnOpenChannelReopens()
{
    auto channel = openedChannel();
    QVERIFY(channel->isOpen());
    Receiver receiver;
    receiver.attach(*channel);

    pty_->write(hex("111111"));
    QVERIFY(waitQueued(*channel, 3));
    QCOMPARE(channel->openChannel(), 1);
    QVERIFY(channel->isOpen());
    QCOMPARE(channel->pendingByteCount(), 0);

    pty_->write(hex("2233"));
    QTRY_COMPARE(receiver.values.size(), 2);
    QTest::qWait(100);
    QCOMPARE(receiver.values, (QList<int>{0x22, 0x33}));
    QCOMPARE(channel->sendText("QVMS"), 1);
    QCOMPARE(pty_->read(4, 2000), QByteArray("QVMS"));
}

void TestSerialChannel::secondChannelOnSameDeviceRefused_data()
{
    QTest::addColumn<bool>("throughSymlink");
    QTest::newRow("same path") << false;
    QTest::newRow("symlink to the same device") << true;
}

// Holds for root too: the lock does not depend on TIOCEXCL.
void TestSerialChannel::secondChannelOnSameDeviceRefused()
{
    QFETCH(bool, throughSymlink);
    auto first = openedChannel();
    QVERIFY(first->isOpen());

    if (throughSymlink) {
        const QString link = dir_->filePath(QStringLiteral("meter"));
        QVERIFY(QFile::link(pty_->slavePath(), link));
        settings_->setValue(QStringLiteral("ports/COM2"), link);
    } else {
        settings_->setValue(QStringLiteral("ports/COM2"), pty_->slavePath());
    }
    SerialChannel second(*settings_);
    second.setPortNumber(2);
    QCOMPARE(second.openChannel(), 0);
    QVERIFY(!second.isOpen());
    QCOMPARE(second.lastOpenFailure(), SerialChannel::OpenFailure::Busy);
    QCOMPARE(second.sendText("QVMS"), 0);
    QCOMPARE(pty_->read(1, 200), QByteArray());

    first->closeChannel();
    QCOMPARE(second.openChannel(), 1);
    QCOMPARE(second.sendText("QVMS"), 1);
    QCOMPARE(pty_->read(4, 2000), QByteArray("QVMS"));
}

void TestSerialChannel::sendsWriteExactlyTheirBytes_data()
{
    QTest::addColumn<bool>("asText");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("\"\"") << true << QByteArray() << QByteArray();
    QTest::newRow("pwd=") << true << QByteArray("pwd=") << hex("7077643D");
    QTest::newRow("pwd=9735") << true << QByteArray("pwd=9735") << QByteArray("pwd=9735");
    QTest::newRow("pwd=\\0tail") << true << QByteArray("pwd=\0tail", 9) << QByteArray("pwd=");
    QTest::newRow("01 03 00 00 00 2A C4 15") << false << hex("01030000002AC415") << hex("01030000002AC415");
    QTest::newRow("01 06 00 29 FF FF 59 B2") << false << hex("01060029FFFF59B2") << hex("01060029FFFF59B2");
    QTest::newRow("no bytes") << false << QByteArray() << QByteArray();
}

void TestSerialChannel::sendsWriteExactlyTheirBytes()
{
    QFETCH(bool, asText);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, wire);
    auto channel = openedChannel();
    QVERIFY(channel->isOpen());

    const int result = asText ? channel->sendText(input.toStdString()) : channel->sendBytes(toVector(input));
    QCOMPARE(result, 1);
    // Ask for one byte more than expected: nothing beyond the text may follow.
    QCOMPARE(pty_->read(static_cast<int>(wire.size()) + 1, wire.isEmpty() ? 300 : 1000), wire);
}

// The password command is followed at once by a read request: the purge
// before the second write may drop input only, never the first write's bytes
// still on their way out of the driver.
void TestSerialChannel::backToBackSendsAllReachTheLine()
{
    auto channel = openedChannel();
    QVERIFY(channel->isOpen());
    // On a pseudo-terminal the first write's bytes are at risk only until the
    // kernel hands them to the other side, so the pair is sent many times.
    const QByteArray wire = QByteArray("pwd=9735") + hex("01030000002AC415");
    for (int round = 0; round < 300; ++round) {
        QCOMPARE(channel->sendText("pwd=9735"), 1);
        QCOMPARE(channel->sendBytes(toVector(hex("01030000002AC415"))), 1);
        QCOMPARE(pty_->read(static_cast<int>(wire.size()), 1000), wire);
    }
    QCOMPARE(pty_->read(1, 100), QByteArray());
}

// A device that sends faster than the program takes bytes (noise on a
// pseudo-terminal, a chatty adapter) fills a bounded hand-over: the rest is
// dropped and said, memory stays put, and other events still get their turn.
void TestSerialChannel::floodIsBoundedAndTheLoopKeepsTurning()
{
    auto channel = openedChannel(115200);
    QVERIFY(channel->isOpen());
    QSignalSpy dropped(channel.get(), &SerialChannel::inputDropped);
    std::atomic<bool> flooding{true};
    std::atomic<qint64> written{0};
    const int fd = pty_->masterFd();
    std::thread noise([&] {
        const QByteArray chunk(4096, '\x55');
        while (flooding) {
            const ssize_t n = ::write(fd, chunk.constData(), std::size_t(chunk.size()));
            if (n > 0)
                written += n;
            else
                QThread::usleep(100);
        }
    });
    // Each byte costs the user-interface thread some work of its own, as the
    // window's would.
    qint64 taken = 0;
    QObject::connect(channel.get(), &SerialChannel::received, channel.get(), [&](const QByteArray& bytes) {
        taken += bytes.size();
        QElapsedTimer busy;
        busy.start();
        while (busy.nsecsElapsed() < 2000) {
        }
    });
    qint64 longestTurnMs = 0;
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        longestTurnMs = std::max(longestTurnMs, sinceTurn.elapsed());
        sinceTurn.restart();
    });
    turn.start(0);
    int mostPending = 0;
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        mostPending = std::max(mostPending, channel->pendingByteCount());
    }
    flooding = false;
    noise.join();
    turn.stop();
    qInfo("flood: %lld bytes written, %lld taken, %d waiting at most, longest turn %lld ms",
          static_cast<long long>(written.load()), static_cast<long long>(taken), mostPending,
          static_cast<long long>(longestTurnMs));
    QVERIFY(written > 4 * taken);
    QVERIFY2(mostPending <= 65536 + 4096, qPrintable(QString::number(mostPending)));
    QVERIFY(!dropped.isEmpty());
    QVERIFY(dropped.last()[0].toLongLong() > 0);
    QVERIFY2(longestTurnMs < 1000, qPrintable(QString::number(longestTurnMs)));
}

// A frame ends with a silence that every device on the line must see: a send
// waits until the line has been quiet that long after the last byte read, or
// after the last frame sent had time to leave at the line's rate.
void TestSerialChannel::sendWaitsForTheLineToBeQuiet_data()
{
    QTest::addColumn<bool>("afterReceived");
    QTest::addColumn<int>("baud");
    QTest::addColumn<qint64>("quietUs");
    QTest::addColumn<qint64>("atLeastUs");
    QTest::newRow("received, 40 ms asked") << true << 9600 << qint64(40'000) << qint64(40'000);
    QTest::newRow("received, 3.5 characters at 2400") << true << 2400 << qint64(14'583) << qint64(14'583);
    // 8 bytes at 2400 baud take 33 ms on the line before the silence begins.
    QTest::newRow("sent, 8 bytes at 2400 then 3.5 characters") << false << 2400 << qint64(14'583)
                                                              << qint64(8 * 4166 + 14'583);
}

void TestSerialChannel::sendWaitsForTheLineToBeQuiet()
{
    QFETCH(bool, afterReceived);
    QFETCH(int, baud);
    QFETCH(qint64, quietUs);
    QFETCH(qint64, atLeastUs);
    auto channel = openedChannel(baud);
    QVERIFY(channel->isOpen());
    const QByteArray request = hex("01030000002AC415");
    qint64 lastActivity = 0;
    // Taken before the byte moves: the channel's own time of it is later.
    if (afterReceived) {
        lastActivity = lineTimeNowUs();
        pty_->write(hex("0103"));
        QVERIFY(waitQueued(*channel, 2));
    } else {
        lastActivity = lineTimeNowUs();
        QVERIFY(channel->send(request, 0));
        QCOMPARE(pty_->read(int(request.size()), 1000), request);
    }
    QVERIFY(channel->send(request, quietUs));
    const qint64 waited = lineTimeNowUs() - lastActivity;
    QCOMPARE(pty_->read(int(request.size()), 1000), request);
    QVERIFY2(waited >= atLeastUs, qPrintable(QStringLiteral("sent %1 us after the line's last byte").arg(waited)));
    // Bounded: a line that falls quiet is not held much longer.
    QVERIFY2(waited < atLeastUs + 100'000, qPrintable(QStringLiteral("sent %1 us after").arg(waited)));
}

// enqueue() returns at once, before the quiet is over; the request goes out
// after it and is announced from the event loop after the bytes read before
// it and before the answer read after it. A closed channel takes nothing.
void TestSerialChannel::queuedRequestIsAnnouncedInTheLinesOrder()
{
    auto channel = openedChannel(9600);
    QVERIFY(channel->isOpen());
    const QByteArray request = hex("01030000002AC415");
    QStringList order;
    QList<qint64> sentAt;
    connect(channel.get(), &SerialChannel::bytesSent, this, [&](const QByteArray& bytes, qint64 at) {
        order << QStringLiteral("sent ") + QString::fromLatin1(bytes.toHex());
        sentAt << at;
    });
    connect(channel.get(), &SerialChannel::byteReceived, this,
            [&](int value) { order << QStringLiteral("byte %1").arg(value); });

    // Taken before the bytes move: the channel's own time of them is later.
    const qint64 lastActivity = lineTimeNowUs();
    pty_->write(hex("0A0B"));
    QVERIFY(waitQueued(*channel, 2));
    const qint64 quietUs = 300'000;
    QElapsedTimer call;
    call.start();
    QVERIFY(channel->enqueue(request, quietUs));
    QVERIFY2(call.elapsed() < quietUs / 2000, qPrintable(QString::number(call.elapsed())));
    QVERIFY(order.isEmpty());
    QCOMPARE(pty_->read(int(request.size()), 5000), request);
    pty_->write(hex("0C"));
    const QStringList expected{"byte 10", "byte 11", "sent 01030000002ac415", "byte 12"};
    QTRY_COMPARE_WITH_TIMEOUT(order, expected, 5000);
    QVERIFY2(sentAt[0] - lastActivity >= quietUs, qPrintable(QString::number(sentAt[0] - lastActivity)));

    channel->closeChannel();
    QVERIFY(!channel->enqueue(request, 0));
}

// Sent bytes are announced with the time they went out; received bytes are
// delivered with the time the reader thread read them, not the time of delivery.
void TestSerialChannel::bytesCarryTheirLineTimes()
{
    auto channel = openedChannel();
    QVERIFY(channel->isOpen());
    QCOMPARE(channel->currentByteTimeUs(), -1);
    QSignalSpy sent(channel.get(), &SerialChannel::bytesSent);

    const qint64 beforeSend = lineTimeNowUs();
    QCOMPARE(channel->sendBytes(toVector(hex("01030000002AC415"))), 1);
    const qint64 afterSend = lineTimeNowUs();
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent[0][0].toByteArray(), hex("01030000002AC415"));
    QVERIFY(sent[0][1].toLongLong() >= beforeSend && sent[0][1].toLongLong() <= afterSend);

    // Two bursts read 300 ms apart, delivered together after both are queued.
    const qint64 firstWritten = lineTimeNowUs();
    pty_->write(hex("0102"));
    QVERIFY(waitQueued(*channel, 2));
    QThread::msleep(300);
    const qint64 secondWritten = lineTimeNowUs();
    pty_->write(hex("0304"));
    QVERIFY(waitQueued(*channel, 4));

    QList<qint64> times;
    connect(channel.get(), &SerialChannel::byteReceived, this, [&] { times.append(channel->currentByteTimeUs()); });
    QTRY_COMPARE(times.size(), 4);
    // The last byte of a read has the read's time; the line brought the one
    // before it a character time (1041 us at 9600 baud) earlier, but not
    // before the request went out, whose purge dropped anything older.
    QVERIFY(times[1] - times[0] <= 1041);
    QVERIFY(times[0] >= sent[0][1].toLongLong());
    QCOMPARE(times[3] - times[2], 1041);
    QVERIFY(times[1] >= firstWritten && times[1] < secondWritten);
    QVERIFY(times[3] >= secondWritten);
    QVERIFY(times[2] - times[1] >= 300'000 - 1041);
    const QDateTime wall = lineTimeToDateTime(times[2]);
    QVERIFY(qAbs(wall.msecsTo(QDateTime::currentDateTime())) < 5000);
}

// A slow line brings its bytes one at a time. The user-interface thread is
// woken once for a short frame, after the line fell quiet (3.5 character times:
// 29 ms at 1200 baud), and once for a whole 89-byte reply, at once; every byte
// still comes as its own byteReceived, in order.
void TestSerialChannel::bytesTricklingInAreHandedOverTogether_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("8-byte write echo") << 8;
    QTest::newRow("89-byte read reply") << 89;
}

void TestSerialChannel::bytesTricklingInAreHandedOverTogether()
{
    QFETCH(int, count);
    auto channel = openedChannel(1200);
    QVERIFY(channel->isOpen());
    QList<int> values;
    QList<qint64> deliveredAt;
    connect(channel.get(), &SerialChannel::byteReceived, this, [&](int value) {
        values.append(value);
        deliveredAt.append(lineTimeNowUs());
    });

    const qint64 firstWritten = lineTimeNowUs();
    std::atomic<qint64> lastWritten{0};
    std::thread writer([&] {
        for (int i = 0; i < count; ++i) {
            pty_->write(QByteArray(1, char(i)));
            lastWritten = lineTimeNowUs();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    QTRY_COMPARE_WITH_TIMEOUT(values.size(), count, 10000);
    writer.join();
    for (int i = 0; i < count; ++i)
        QCOMPARE(values[i], i);
    // Written over 2 ms a byte, delivered in one go after the last one.
    const qint64 writeSpread = lastWritten - firstWritten;
    const qint64 deliverySpread = deliveredAt.back() - deliveredAt.front();
    QVERIFY2(writeSpread >= (count - 1) * 2000, qPrintable(QString::number(writeSpread)));
    QVERIFY2(deliverySpread < writeSpread / 4, qPrintable(QStringLiteral("%1 us of %2").arg(deliverySpread).arg(writeSpread)));
    QVERIFY(deliveredAt.front() >= lastWritten);
}

// A read reply at 9600 baud gathers in long stretches; the meter's short
// frames, a refusal (5 bytes) and its answer to a write (8), must not wait
// for the rest of a reply that never comes (80 ms at that rate). The bytes
// come a character time (1.04 ms) apart, the quiet that ends a frame is 3.6 ms.
void TestSerialChannel::shortFramesAreNotHeldForAReply_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("refusal") << hex("018302C0F1");
    QTest::newRow("answer to a write") << hex("0106000C04B0C8D4");
}

void TestSerialChannel::shortFramesAreNotHeldForAReply()
{
    QFETCH(QByteArray, frame);
    auto channel = openedChannel();
    QVERIFY(channel->isOpen());
    QByteArray received;
    qint64 deliveredAt = 0;
    connect(channel.get(), &SerialChannel::byteReceived, this, [&](int value) {
        received.append(char(value));
        deliveredAt = lineTimeNowUs();
    });

    qint64 lastWritten = 0;
    for (char byte : frame) {
        pty_->write(QByteArray(1, byte));
        lastWritten = lineTimeNowUs();
        std::this_thread::sleep_for(std::chrono::microseconds(1042));
    }
    QTRY_COMPARE(received, frame);
    const qint64 heldMs = (deliveredAt - lastWritten) / 1000;
    QVERIFY2(heldMs < 40, qPrintable(QStringLiteral("handed over %1 ms after its last byte").arg(heldMs)));
}

// Within a burst the reader thread lets bytes gather for longer the longer
// the burst has gone on; at 150 baud (66.7 ms a character) that is about a
// second once 16 bytes are in. A send meanwhile must not wait for it.
void TestSerialChannel::sendDuringAGatheringGoesOutAtOnce()
{
    auto channel = openedChannel(150);
    QVERIFY(channel->isOpen());

    std::atomic<bool> stop{false};
    std::thread meter([&] {
        for (int i = 0; i < 60 && !stop; ++i) {
            pty_->write(QByteArray(1, char(i)));
            std::this_thread::sleep_for(std::chrono::microseconds(66'667));
        }
    });
    const bool queued = waitQueued(*channel, 16);
    QThread::msleep(100);
    QElapsedTimer took;
    took.start();
    const int sent = channel->sendBytes(toVector(hex("01030000002AC415")));
    const qint64 sendMs = took.elapsed();
    stop = true;
    meter.join();
    QVERIFY(queued);
    QCOMPARE(sent, 1);
    QCOMPARE(pty_->read(8, 2000), hex("01030000002AC415"));
    QVERIFY2(sendMs < 500, qPrintable(QStringLiteral("the send took %1 ms").arg(sendMs)));
}

// A short frame is handed over once the line has been quiet for 3.5
// character times at the rate the line has now: after a change from 110 baud
// (318 ms) to 115200 baud (1.75 ms), at once.
void TestSerialChannel::handOverFollowsAChangedBaudRate()
{
    auto channel = openedChannel(110);
    QVERIFY(channel->isOpen());
    QCOMPARE(channel->changeBaudRate(115200), 1);
    QList<int> values;
    qint64 deliveredAt = 0;
    connect(channel.get(), &SerialChannel::byteReceived, this, [&](int value) {
        values.append(value);
        deliveredAt = lineTimeNowUs();
    });

    const qint64 written = lineTimeNowUs();
    pty_->write(hex("0106000C04B0"));
    QTRY_COMPARE(values.size(), 6);
    const qint64 waitedMs = (deliveredAt - written) / 1000;
    QVERIFY2(waitedMs < 250, qPrintable(QStringLiteral("handed over after %1 ms").arg(waitedMs)));
}

// A line that takes nothing (output stopped) fails a send of n bytes after
// 1000 * n + 1000 ms, and the bytes never go out afterwards.
void TestSerialChannel::stalledWriteFailsWithinItsLimit()
{
    // Opened before the channel, which makes the device exclusive.
    const int terminal = ::open(pty_->slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(terminal >= 0);
    auto channel = openedChannel();
    QVERIFY(channel->isOpen());
    QCOMPARE(::tcflow(terminal, TCOOFF), 0);

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(channel->sendBytes({0x42}), 0);
    const qint64 took = timer.elapsed();
    QVERIFY2(took >= 1500, qPrintable(QString::number(took)));
    QVERIFY2(took < 20000, qPrintable(QString::number(took)));

    QCOMPARE(::tcflow(terminal, TCOON), 0);
    QCOMPARE(pty_->read(1, 500), QByteArray());
    QCOMPARE(channel->sendText("QVMS"), 1);
    QCOMPARE(pty_->read(5, 1000), QByteArray("QVMS"));
    ::close(terminal);
}

void TestSerialChannel::sendsWithPortClosedWriteNothing_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("never opened") << QStringLiteral("never");
    QTest::newRow("after closeChannel") << QStringLiteral("closed");
    QTest::newRow("after a failed open") << QStringLiteral("failed");
}

void TestSerialChannel::sendsWithPortClosedWriteNothing()
{
    QFETCH(QString, state);
    SerialChannel channel(*settings_);
    if (state == QLatin1String("closed")) {
        QCOMPARE(channel.openChannel(), 1);
        channel.closeChannel();
    } else if (state == QLatin1String("failed")) {
        channel.setPortNumber(9);
        settings_->setValue(QStringLiteral("ports/COM9"), dir_->filePath(QStringLiteral("absent")));
        QCOMPARE(channel.openChannel(), 0);
        channel.setPortNumber(1);
    }
    QVERIFY(!channel.isOpen());
    QCOMPARE(channel.sendBytes(toVector(hex("01030000002AC415"))), 0);
    QCOMPARE(channel.sendText("pwd=9735"), 0);
    QCOMPARE(channel.sendText(""), 0);
    QCOMPARE(pty_->read(1, 300), QByteArray());
}

void TestSerialChannel::openFailuresAreClassified()
{
    SerialChannel channel(*settings_);
    channel.setPortNumber(4);
    settings_->setValue(QStringLiteral("ports/COM4"), dir_->filePath(QStringLiteral("absent")));
    QCOMPARE(channel.openChannel(), 0);
    QCOMPARE(channel.lastOpenFailure(), SerialChannel::OpenFailure::Missing);
    QVERIFY(!channel.lastOpenError().isEmpty());

    // A file that is no terminal opens but cannot be configured as a line.
    const QString plain = dir_->filePath(QStringLiteral("plain"));
    {
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    settings_->setValue(QStringLiteral("ports/COM4"), plain);
    QCOMPARE(channel.openChannel(), 0);
    QCOMPARE(channel.lastOpenFailure(), SerialChannel::OpenFailure::Configuration);
    QVERIFY(!channel.isOpen());

    if (::geteuid() != 0) {
        QVERIFY(QFile::setPermissions(plain, QFileDevice::ReadOwner));
        QCOMPARE(channel.openChannel(), 0);
        QCOMPARE(channel.lastOpenFailure(), SerialChannel::OpenFailure::NoPermission);
    }

    // A negative baud rate is stored as 0, which no line can run at.
    channel.setPortNumber(1);
    channel.setBaudRate(-1);
    QCOMPARE(channel.openChannel(), 0);
    QCOMPARE(channel.lastOpenFailure(), SerialChannel::OpenFailure::Configuration);
    QVERIFY(!channel.isOpen());

    channel.setBaudRate(9600);
    QCOMPARE(channel.openChannel(), 1);
    QCOMPARE(channel.lastOpenFailure(), SerialChannel::OpenFailure::None);
    QVERIFY(channel.lastOpenError().isEmpty());
}

// The other side of the line goes away while the port is open: the channel
// closes itself, tells its owner once and then costs no CPU.
void TestSerialChannel::vanishedAdapterClosesQuietly()
{
    auto channel = openedChannel();
    QVERIFY(channel->isOpen());
    QSignalSpy lost(channel.get(), &SerialChannel::deviceLost);

    pty_->closeMaster();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!channel->isOpen());

    const double before = processCpuSeconds();
    QTest::qWait(1000);
    const double used = processCpuSeconds() - before;
    QVERIFY2(used < 0.3, qPrintable(QStringLiteral("%1 s of CPU in 1 s after the loss").arg(used)));
    QCOMPARE(lost.count(), 1);
    QCOMPARE(channel->sendText("QVMS"), 0);

    // Plugged in again (a new device): the same channel opens and works.
    pty_ = std::make_unique<PtyPair>();
    QVERIFY(pty_->isValid());
    settings_->setValue(QStringLiteral("ports/COM1"), pty_->slavePath());
    QCOMPARE(channel->openChannel(), 1);
    QCOMPARE(channel->sendText("QVMS"), 1);
    QCOMPARE(pty_->read(4, 2000), QByteArray("QVMS"));
    QCOMPARE(lost.count(), 1);
}

void TestSerialChannel::baudRateChangesOnTheOpenLine()
{
    const auto lineSpeed = [this] {
        termios t{};
        ::tcgetattr(pty_->masterFd(), &t);
        return ::cfgetospeed(&t);
    };
    auto channel = openedChannel();
    QVERIFY(channel->isOpen());
    QCOMPARE(lineSpeed(), speed_t(B9600));
    QCOMPARE(channel->changeBaudRate(38400), 1);
    QCOMPARE(lineSpeed(), speed_t(B38400));
    QCOMPARE(channel->baudRate(), 38400);
    // Still the same line: a send goes out at once.
    QCOMPARE(channel->sendBytes(toVector(hex("01 03 00 00 00 2A C4 15"))), 1);
    QCOMPARE(pty_->read(8, 2000), hex("01 03 00 00 00 2A C4 15"));

    channel->closeChannel();
    QCOMPARE(channel->changeBaudRate(115200), 0);
    QCOMPARE(channel->baudRate(), 115200);
}

void TestSerialChannel::deviceOverridesTheComNumber()
{
    settings_->remove(QStringLiteral("ports/COM1"));
    SerialChannel channel(*settings_);
    channel.setPortNumber(1);
    channel.setDevice(pty_->slavePath());
    QCOMPARE(channel.deviceName(), pty_->slavePath());
    QCOMPARE(channel.openChannel(), 1);
    channel.closeChannel();
    channel.setDevice(QString());
    QCOMPARE(channel.deviceName(), QStringLiteral("/dev/ttyUSB0"));
}

void TestSerialChannel::portDeviceNames_data()
{
    QTest::addColumn<int>("comNumber");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("mapping");
    QTest::addColumn<QString>("device");

#ifdef Q_OS_WIN
    QTest::newRow("COM1") << 1 << QString() << QVariant() << QStringLiteral("COM1");
    QTest::newRow("COM12") << 12 << QString() << QVariant() << QStringLiteral("COM12");
#else
    QTest::newRow("COM1 unmapped") << 1 << QString() << QVariant() << QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("COM12 unmapped") << 12 << QString() << QVariant() << QStringLiteral("/dev/ttyUSB11");
    QTest::newRow("COM3 -> /dev/pts/7") << 3 << QStringLiteral("ports/COM3") << QVariant(QStringLiteral("/dev/pts/7"))
                                        << QStringLiteral("/dev/pts/7");
    QTest::newRow("COM3 -> empty text") << 3 << QStringLiteral("ports/COM3") << QVariant(QString())
                                        << QStringLiteral("/dev/ttyUSB2");
    QTest::newRow("COM3 -> a list") << 3 << QStringLiteral("ports/COM3")
                                    << QVariant(QStringList{QStringLiteral("/dev/a"), QStringLiteral("/dev/b")})
                                    << QStringLiteral("/dev/ttyUSB2");
    QTest::newRow("COM3 -> a number") << 3 << QStringLiteral("ports/COM3") << QVariant(5) << QStringLiteral("/dev/ttyUSB2");
    QTest::newRow("COM3 while only COM2 is mapped") << 3 << QStringLiteral("ports/COM2")
                                                    << QVariant(QStringLiteral("/dev/pts/7"))
                                                    << QStringLiteral("/dev/ttyUSB2");
#endif
}

void TestSerialChannel::portDeviceNames()
{
    QFETCH(int, comNumber);
    QFETCH(QString, key);
    QFETCH(QVariant, mapping);
    QFETCH(QString, device);
    QSettings settings(dir_->filePath(QStringLiteral("names.conf")), QSettings::IniFormat);
    if (!key.isEmpty())
        settings.setValue(key, mapping);
    QCOMPARE(portDeviceName(comNumber, settings), device);

    SerialChannel channel(settings);
    channel.setPortNumber(comNumber);
    QCOMPARE(channel.deviceName(), device);
}

void TestSerialChannel::settingsAreClamped_data()
{
    QTest::addColumn<int>("portIn");
    QTest::addColumn<int>("portStored");
    QTest::addColumn<int>("baudIn");
    QTest::addColumn<int>("baudStored");

    QTest::newRow("port 0, baud -1") << 0 << 1 << -1 << 0;
    QTest::newRow("port -5, baud -9600") << -5 << 1 << -9600 << 0;
    QTest::newRow("port 1, baud 0") << 1 << 1 << 0 << 0;
    QTest::newRow("port 12, baud 115200") << 12 << 12 << 115200 << 115200;
}

void TestSerialChannel::settingsAreClamped()
{
    QFETCH(int, portIn);
    QFETCH(int, portStored);
    QFETCH(int, baudIn);
    QFETCH(int, baudStored);
    SerialChannel channel(*settings_);
    channel.setPortNumber(portIn);
    channel.setBaudRate(baudIn);
    QCOMPARE(channel.portNumber(), portStored);
    QCOMPARE(channel.baudRate(), baudStored);
}

QTEST_GUILESS_MAIN(TestSerialChannel)
#include "tst_serialchannel.moc"

/*
 * Drives a LineSession over a MemoryLink: a test asks for reads, writes, passwords or mode
 * switches, feeds the answer bytes by hand or by timer, and compares the frames sent and the
 * signals received. init() builds a new state, link and session for each test row and records the
 * session's signals in members that the tests read. Feeding the last byte of a good answer is
 * expected to send the next waiting request within the same call, so many checks follow feed()
 * directly. CRC errors, short answers and silence need the event loop, and those tests wait with a
 * time limit.
 */
#include "../bitwisecrc.h"
#include "app/appstate.h"
#include "link/memorylink.h"
#include "modbus/replyassembly.h"
#include "registers/registermap.h"
#include "session/linesession.h"
#include "session/periodtimer.h"
#include "../registers/replyfixture.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <utility>
#include <vector>

namespace {

// fromHex skips characters that are not hex digits, so the spaces that part address, registers and
// CRC do no harm.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

QByteArray withCrc(QByteArray body)
{
    return withBitwiseCrc(std::move(body));
}

// Device 1, function 03, from register 0, 0x002A = 42 registers. The answer thus has 3 bytes of
// header, 42 * 2 = 84 of data and 2 of CRC, 89 in all; left(40) and mid(40) cut it into parts of
// 40 and 49 bytes.
const QByteArray ReadRequest = hex("0103 0000 002A C415");
// Register 12 (0x000C) set to 888 (0x0378).
const QByteArray WriteRequest = hex("0106 000C 0378 491B");
// Password and mode switch go on the line as they stand, without address or CRC, so the lists of
// sent frames compare with these very bytes.
const QByteArray Password = "pwd=9735";
const QByteArray ModeSwitch = "QVMS";

// A whole good answer. Register 0 carries the device's address, and reg2 sets the decimal places
// that the session works out for other registers.
QByteArray reply(std::uint8_t device = 1, std::uint16_t reg2 = 0x0200)
{
    ReplyFixture fixture;
    fixture.device = device;
    fixture.set(0, device).set(2, reg2).set(3, 1234);
    const std::vector<std::uint8_t> bytes = fixture.bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// XOR with a value other than zero always changes the last byte, so the CRC cannot match while the
// length stays right: the fault seen is the CRC's, not a short answer's.
QByteArray corrupted(QByteArray bytes)
{
    bytes[bytes.size() - 1] = char(bytes.back() ^ 0x5A);
    return bytes;
}

} // namespace

class TestLineSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readAskedDuringAnAnswerWaitsForItsEnd_data();
    void readAskedDuringAnAnswerWaitsForItsEnd();
    void waitingReadGoesOutBeforeTheReadingIsReady();
    void commandsDuringAnAnswerGoInOrderOnceItEnds();
    void passwordDuringAnAnswerIsFollowedByARead();
    void writeOutcome_data();
    void writeOutcome();
    void writeWaitingWhenTheLinkClosesIsNotSent();
    void silenceBeforeEachRequest_data();
    void silenceBeforeEachRequest();
    void strayBytesBeforeAGoodReply_data();
    void strayBytesBeforeAGoodReply();
    void refusedOrShortReplyIsNamed_data();
    void refusedOrShortReplyIsNamed();
    void linkStateFollowsTheLine();
    void failedOpenIsOpenFailed();
    void eachDeviceHasItsOwnDecimals();
    void decimalsFromRegister2_data();
    void decimalsFromRegister2();
    void nothingBlocksWhileAnAnswerIsAwaited_data();
    void nothingBlocksWhileAnAnswerIsAwaited();
    void waitingTickIsDroppedWhenTickingStopped_data();
    void waitingTickIsDroppedWhenTickingStopped();
    void refreshTimerIsHeldWhileAnAnswerIsUnderWay_data();
    void refreshTimerIsHeldWhileAnAnswerIsUnderWay();
    void backToBackReadsFollowEachAnswer_data();
    void backToBackReadsFollowEachAnswer();
    void readingIsReadyOnceTheNextRequestIsOut_data();
    void readingIsReadyOnceTheNextRequestIsOut();

private:
    // The bytes of each frame in the order sent; the silence noted with each, quietUs, is read
    // from link_->sent() directly.
    QList<QByteArray> sent() const
    {
        QList<QByteArray> out;
        for (const MemoryLink::Sent& s : link_->sent())
            out << s.bytes;
        return out;
    }
    // The session is open and a read is out, answered by nothing yet.
    void openAndRead()
    {
        QVERIFY(session_->open());
        session_->read();
        QCOMPARE(sent(), QList<QByteArray>{ReadRequest});
    }

    // The session is built on the link and the state, so it is declared after them: members are
    // destroyed in reverse order, as cleanup() does by hand.
    std::unique_ptr<AppState> state_;
    std::unique_ptr<MemoryLink> link_;
    std::unique_ptr<LineSession> session_;
    std::vector<MeterReading> readings_;
    // Counted apart from readings_ because readingReady comes later than reading: a waiting
    // request goes out between the two.
    int readyCount_ = 0;
    // Fault and detail of each replyDiscarded; detail is the exception code for an exception, the
    // number of bytes for a short answer and 0 for a CRC error.
    std::vector<std::pair<int, int>> discarded_;
    std::vector<LineSession::LinkState> states_;
    int interrupted_ = 0;
    int lost_ = 0;
    // What writeFinished carried. detail is the exception code when the outcome is Refused; the
    // other outcomes in writeOutcome_data() carry 0.
    struct Finished {
        int address;
        int value;
        LineSession::WriteOutcome outcome;
        int detail;
    };
    std::vector<Finished> finished_;
};

// Runs once before the other tests. They build their exception and altered frames with withCrc, so
// an error in it would show up there as wrong outcomes.
void TestLineSession::initTestCase()
{
    // The helper's CRC against frames known from the meter's traffic.
    QCOMPARE(withCrc(hex("0103 0000 002A")), ReadRequest);
    QCOMPARE(withCrc(hex("0106 000C 0378")), WriteRequest);
}

// Runs before each row of each test. The old session is gone by then and its connections with it,
// so signals are not recorded twice; the recording members outlive it and must be emptied here.
void TestLineSession::init()
{
    state_ = std::make_unique<AppState>();
    // Filled before the session is made; decimalsFromRegister2() counts on the map's own decimals
    // for register 11.
    buildRegisterMap(*state_);
    link_ = std::make_unique<MemoryLink>();
    session_ = std::make_unique<LineSession>(*link_, *state_);
    readings_.clear();
    readyCount_ = 0;
    discarded_.clear();
    states_.clear();
    interrupted_ = 0;
    lost_ = 0;
    finished_.clear();
    LineSession* s = session_.get();
    connect(s, &LineSession::reading, this, [this](const MeterReading& r) { readings_.push_back(r); });
    connect(s, &LineSession::readingReady, this, [this] { ++readyCount_; });
    connect(s, &LineSession::replyDiscarded, this, [this](int fault, int detail) { discarded_.emplace_back(fault, detail); });
    connect(s, &LineSession::linkStateChanged, this, [this](LineSession::LinkState st) { states_.push_back(st); });
    connect(s, &LineSession::readingsInterrupted, this, [this] { ++interrupted_; });
    connect(s, &LineSession::lineLost, this, [this] { ++lost_; });
    connect(s, &LineSession::writeFinished, this,
            [this](int address, int value, LineSession::WriteOutcome outcome, int detail) {
                finished_.push_back({address, value, outcome, detail});
            });
}

void TestLineSession::cleanup()
{
    session_.reset();
    link_.reset();
    state_.reset();
}

void TestLineSession::readAskedDuringAnAnswerWaitsForItsEnd_data()
{
    QTest::addColumn<QByteArray>("before"); // fed before the second read is asked
    QTest::addColumn<QByteArray>("after");  // fed after it
    QTest::addColumn<int>("fault");         // -1: nothing discarded
    QTest::addColumn<int>("detail");
    QTest::addColumn<int>("waitMs");    // least silence after the last byte before the read goes
    QTest::addColumn<int>("delayMs");   // before the first bytes come
    QTest::addColumn<int>("timeoutMs"); // the session's response timeout; 0 for its own

    const QByteArray good = reply();
    const int timeout = LineSession::ResponseTimeoutMs;
    QTest::newRow("answer completes") << good.left(40) << good.mid(40) << -1 << 0 << 0 << 0 << 0;
    // The quiet timer is a coarse one, which may run out up to 5 % early.
    QTest::newRow("CRC error") << good.left(40) << corrupted(good).mid(40) << int(ReplyFault::Crc) << 0 << 47 << 0 << 0;
    QTest::newRow("answer stops short") << good.left(40) << QByteArray() << int(ReplyFault::Incomplete) << 40 << timeout
                                        << 0 << 0;
    // The timeout counts from the latest byte, not from the request.
    QTest::newRow("answer starts late and stops short")
        << good.left(40) << QByteArray() << int(ReplyFault::Incomplete) << 40 << timeout << 600 << 0;
    QTest::newRow("no answer") << QByteArray() << QByteArray() << -1 << 0 << timeout << 0 << 0;
    QTest::newRow("no answer, 200 ms timeout") << QByteArray() << QByteArray() << -1 << 0 << 200 << 0 << 200;
}

void TestLineSession::readAskedDuringAnAnswerWaitsForItsEnd()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, fault);
    QFETCH(int, detail);
    QFETCH(int, waitMs);
    QFETCH(int, delayMs);
    QFETCH(int, timeoutMs);
    if (timeoutMs > 0)
        session_->setResponseTimeoutMs(timeoutMs);

    QElapsedTimer clock;
    qint64 secondAt = -1;
    // The link has listed the frame by the time onSend runs, so a size of 2 means the second read.
    // Its time is taken here because the polling below would notice it later.
    link_->onSend = [&](const QByteArray&) {
        if (link_->sent().size() == 2)
            secondAt = clock.elapsed();
    };
    // Started before the request, so that lastByteAt = 0, kept by the rows without an answer, is
    // not later than the request.
    clock.start();
    openAndRead();
    qint64 lastByteAt = 0;
    // In the late row the bytes come 600 ms after the request. A timeout still counted from the
    // request would run out 600 ms too early and fail the waitMs check.
    QTest::qWait(delayMs);
    if (!before.isEmpty()) {
        lastByteAt = clock.elapsed();
        link_->feed(before);
    }
    session_->read();
    QVERIFY(session_->answerUnderWay());
    if (!after.isEmpty()) {
        lastByteAt = clock.elapsed();
        link_->feed(after);
    }
    // With waitMs 0 the read must already be out when feed() returns; otherwise it must still be
    // waiting here and go later by a timer.
    if (waitMs > 0) {
        QCOMPARE(sent().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(sent().size(), 2, 5000);
    }
    QCOMPARE(sent(), QList<QByteArray>({ReadRequest, ReadRequest}));
    QVERIFY2(secondAt - lastByteAt >= waitMs, qPrintable(QString::number(secondAt - lastByteAt)));
    // Shows that the shorter timeout was taken up: the default one would also satisfy waitMs.
    if (timeoutMs > 0)
        QVERIFY2(secondAt - lastByteAt < LineSession::ResponseTimeoutMs, qPrintable(QString::number(secondAt - lastByteAt)));
    // A reading is due only where the answer was completed; the rows with no answer have fault -1
    // as well, hence the look at after.
    QCOMPARE(readings_.size(), std::size_t(fault == -1 && !after.isEmpty() ? 1 : 0));
    if (fault == -1)
        QCOMPARE(discarded_.size(), std::size_t(0));
    else
        QCOMPARE(discarded_, (std::vector<std::pair<int, int>>{{fault, detail}}));
}

// The meter answers the waiting read while its table is drawn: the read is on
// the line before readingReady.
void TestLineSession::waitingReadGoesOutBeforeTheReadingIsReady()
{
    openAndRead();
    std::vector<std::pair<std::size_t, int>> atSecondRead;
    // Set after the first read has gone, so it notes the second only. The expected {1, 0} means
    // that the reading was delivered and readingReady had not been emitted when the request went.
    link_->onSend = [&](const QByteArray&) { atSecondRead.emplace_back(readings_.size(), readyCount_); };
    const QByteArray good = reply();
    link_->feed(good.left(10));
    session_->read();
    link_->feed(good.mid(10));
    QCOMPARE(atSecondRead, (std::vector<std::pair<std::size_t, int>>{{1, 0}}));
    QCOMPARE(readyCount_, 1);
}

// Asked in this order while a read's answer arrives, each goes in its turn:
// the write's echo ends the write before the password goes, and the
// password's read is answered before the mode switch.
void TestLineSession::commandsDuringAnAnswerGoInOrderOnceItEnds()
{
    openAndRead();
    const QByteArray good = reply();
    link_->feed(good.left(40));
    session_->write(12, 888);
    session_->sendPassword(Password);
    session_->switchMode(ModeSwitch);
    QCOMPARE(sent().size(), 1);

    // The last 49 bytes end the read, and the write goes within this call. Its echo has yet to
    // come, so no outcome is reported and the password stays back.
    link_->feed(good.mid(40));
    QCOMPARE(readings_.size(), std::size_t(1));
    QCOMPARE(sent(), QList<QByteArray>({ReadRequest, WriteRequest}));
    QVERIFY(finished_.empty());

    // The echo of a write is the request byte for byte. It releases two frames at once: no answer
    // is awaited after a password, so its read follows directly.
    link_->feed(WriteRequest);
    QCOMPARE(finished_.size(), std::size_t(1));
    QCOMPARE(finished_[0].address, 12);
    QCOMPARE(finished_[0].value, 888);
    QCOMPARE(finished_[0].outcome, LineSession::WriteOutcome::Echoed);
    // The password's read is asked before the mode switch: it goes in its
    // turn, and the mode switch waits for its answer.
    QCOMPARE(sent(), QList<QByteArray>({ReadRequest, WriteRequest, Password, ReadRequest}));
    link_->feed(good);
    QCOMPARE(readings_.size(), std::size_t(2));
    QCOMPARE(sent(), QList<QByteArray>({ReadRequest, WriteRequest, Password, ReadRequest, ModeSwitch}));
}

void TestLineSession::passwordDuringAnAnswerIsFollowedByARead()
{
    openAndRead();
    const QByteArray good = reply();
    link_->feed(good.left(40));
    session_->sendPassword(Password);
    QCOMPARE(sent().size(), 1);
    link_->feed(good.mid(40));
    QCOMPARE(sent(), QList<QByteArray>({ReadRequest, Password, ReadRequest}));
}

void TestLineSession::writeOutcome_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<LineSession::WriteOutcome>("outcome");
    QTest::addColumn<int>("detail");
    QTest::newRow("echo") << WriteRequest << LineSession::WriteOutcome::Echoed << 0;
    QTest::newRow("exception 02") << withCrc(hex("018602")) << LineSession::WriteOutcome::Refused << 2;
    QTest::newRow("exception 03") << withCrc(hex("018603")) << LineSession::WriteOutcome::Refused << 3;
    // 0x0379 is 889, one more than the 888 written. Address, register and CRC are right, so only a
    // comparison of the value tells this from an echo.
    QTest::newRow("another value echoed") << withCrc(hex("0106 000C 0379")) << LineSession::WriteOutcome::WrongAnswer << 0;
    QTest::newRow("no answer") << QByteArray() << LineSession::WriteOutcome::NoAnswer << 0;
}

// A read asked while the write is out waits for the write's answer.
void TestLineSession::writeOutcome()
{
    QFETCH(QByteArray, answer);
    QFETCH(LineSession::WriteOutcome, outcome);
    QFETCH(int, detail);

    QVERIFY(session_->open());
    session_->write(12, 888);
    QCOMPARE(sent(), QList<QByteArray>{WriteRequest});
    session_->read();
    QCOMPARE(sent().size(), 1);

    // Silence is known only when the timeout has run; the answers in the table, right or wrong,
    // end the write within feed().
    if (answer.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(finished_.size(), std::size_t(1), 5000);
    } else {
        link_->feed(answer);
        QCOMPARE(finished_.size(), std::size_t(1));
    }
    QCOMPARE(finished_[0].address, 12);
    QCOMPARE(finished_[0].value, 888);
    QCOMPARE(finished_[0].outcome, outcome);
    QCOMPARE(finished_[0].detail, detail);
    // The read goes the moment the write has its answer, not after a pause.
    QCOMPARE(sent(), QList<QByteArray>({WriteRequest, ReadRequest}));
}

// A write that never reached the line still gets an outcome, and within close(): whoever waits for
// writeFinished is not left waiting.
void TestLineSession::writeWaitingWhenTheLinkClosesIsNotSent()
{
    openAndRead();
    link_->feed(reply().left(40));
    session_->write(12, 888);
    session_->close();
    QCOMPARE(finished_.size(), std::size_t(1));
    QCOMPARE(finished_[0].outcome, LineSession::WriteOutcome::NotSent);
    QCOMPARE(sent(), QList<QByteArray>{ReadRequest});
}

void TestLineSession::silenceBeforeEachRequest_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<qint64>("minimumGapUs");
    QTest::addColumn<qint64>("quietUs");
    // 3.5 characters of 10 bits: 35e6 / baud µs.
    QTest::newRow("9600 baud") << 9600 << qint64(0) << qint64(3646);
    QTest::newRow("115200 baud") << 115200 << qint64(0) << qint64(304);
    // The longer of the two silences holds: 10000 µs asked exceeds the line's 3646, while in the
    // last row 1000 asked does not.
    QTest::newRow("9600 baud, 10 ms asked") << 9600 << qint64(10000) << qint64(10000);
    QTest::newRow("115200 baud, 1 ms asked") << 115200 << qint64(1000) << qint64(1000);
    QTest::newRow("9600 baud, less asked than the line's") << 9600 << qint64(1000) << qint64(3646);
}

void TestLineSession::silenceBeforeEachRequest()
{
    QFETCH(int, baud);
    QFETCH(qint64, minimumGapUs);
    QFETCH(qint64, quietUs);
    link_->setBaudRate(baud);
    session_->setMinimumGapUs(minimumGapUs);
    openAndRead();
    link_->feed(reply());
    session_->write(12, 888);
    link_->feed(WriteRequest);
    session_->sendPassword(Password);

    // Checked on all four frames, the first and the one after the password included. The 10 µs
    // leave room for rounding, as 35e6 / 9600 = 3645.8.
    QCOMPARE(sent(), QList<QByteArray>({ReadRequest, WriteRequest, Password, ReadRequest}));
    for (const MemoryLink::Sent& s : link_->sent())
        QVERIFY2(qAbs(s.quietUs - quietUs) <= 10, qPrintable(QString::number(s.quietUs)));
}

void TestLineSession::strayBytesBeforeAGoodReply_data()
{
    QTest::addColumn<QByteArray>("stray");
    QTest::newRow("00") << hex("00");
    QTest::newRow("FF FF FF") << hex("FFFFFF");
    // This is how a real answer begins, 0x54 being 84 data bytes. The true answer starts three
    // bytes later and must be found although the first header fitted.
    QTest::newRow("01 03 54") << hex("010354");
    // An answer of 89 bytes without its first: it begins 03 54, and the 01 in register 2's 0x0100
    // equals the awaited device's address amid the strays.
    QTest::newRow("last 88 bytes of device 7's reply") << reply(7, 0x0100).right(88);
}

void TestLineSession::strayBytesBeforeAGoodReply()
{
    QFETCH(QByteArray, stray);
    openAndRead();
    link_->feed(stray);
    link_->feed(reply());
    QCOMPARE(readings_.size(), std::size_t(1));
    // The strays are cut off: the reading holds the answer's 89 bytes and nothing before them.
    QCOMPARE(readings_[0].bytes(), reply());
    // Longer than the quiet wait that would report a held fault.
    QTest::qWait(LineSession::QuietAfterFaultMs * 3);
    QCOMPARE(session_->assembly().badReplies, 0u);
    QCOMPARE(discarded_.size(), std::size_t(0));
    QCOMPARE(session_->linkState(), LineSession::LinkState::Live);
}

void TestLineSession::refusedOrShortReplyIsNamed_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("detail");
    QTest::newRow("01 83 01") << withCrc(hex("018301")) << int(ReplyFault::Exception) << 1;
    QTest::newRow("01 83 02") << withCrc(hex("018302")) << int(ReplyFault::Exception) << 2;
    QTest::newRow("01 83 04") << withCrc(hex("018304")) << int(ReplyFault::Exception) << 4;
    QTest::newRow("45 bytes of a reply") << reply().left(45) << int(ReplyFault::Incomplete) << 45;
}

void TestLineSession::refusedOrShortReplyIsNamed()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, fault);
    QFETCH(int, detail);
    openAndRead();
    link_->feed(answer);
    // The short answer is given up only after a silence, so the discard may come well after
    // feed().
    QTRY_COMPARE_WITH_TIMEOUT(discarded_.size(), std::size_t(1), 5000);
    QCOMPARE(discarded_[0], std::make_pair(fault, detail));
    QVERIFY(readings_.empty());
    // A discarded answer ends the wait, which leaves the session free for the next request.
    QVERIFY(!session_->answerUnderWay());
}

void TestLineSession::linkStateFollowsTheLine()
{
    using S = LineSession::LinkState;
    QCOMPARE(session_->linkState(), S::Closed);
    QVERIFY(session_->open());
    QCOMPARE(session_->linkState(), S::Live);
    session_->read();
    QCOMPARE(session_->linkState(), S::AwaitingAnswer);
    link_->feed(reply());
    QCOMPARE(session_->linkState(), S::Live);

    // This read is left unanswered. Each of the two failures, silence and then the lost line, adds
    // one to interrupted_, the second although no reading came in between.
    session_->read();
    QCOMPARE(session_->linkState(), S::AwaitingAnswer);
    QCOMPARE(interrupted_, 0);
    QTRY_COMPARE_WITH_TIMEOUT(session_->linkState(), S::NoAnswer, 5000);
    QCOMPARE(interrupted_, 1);

    link_->lose();
    QCOMPARE(session_->linkState(), S::LineLost);
    QCOMPARE(lost_, 1);
    QCOMPARE(interrupted_, 2);
    QVERIFY(!session_->isOpen());

    // close() still has an effect after the loss: it moves LineLost to Closed, though the session
    // is not open any more.
    session_->close();
    QCOMPARE(session_->linkState(), S::Closed);
    // An exact list: a state signalled twice, or passed through on the way, would fail it.
    QCOMPARE(states_, (std::vector<S>{S::Live, S::AwaitingAnswer, S::Live, S::AwaitingAnswer, S::NoAnswer, S::LineLost,
                                      S::Closed}));
    // The session did not repeat the unanswered read by itself.
    QCOMPARE(sent(), QList<QByteArray>({ReadRequest, ReadRequest}));
}

// The failure set on the link serves one open() only, so the second succeeds. In between, read()
// sends nothing and leaves the state at OpenFailed.
void TestLineSession::failedOpenIsOpenFailed()
{
    link_->failNextOpen(ByteLink::OpenFailure::Busy);
    QVERIFY(!session_->open());
    QCOMPARE(session_->linkState(), LineSession::LinkState::OpenFailed);
    session_->read();
    QCOMPARE(session_->linkState(), LineSession::LinkState::OpenFailed);
    QVERIFY(sent().isEmpty());
    QVERIFY(session_->open());
    QCOMPARE(session_->linkState(), LineSession::LinkState::Live);
}

// Two meters on one line, each answering with its own register 2.
void TestLineSession::eachDeviceHasItsOwnDecimals()
{
    // Answers in the name of whichever device was asked, taken from the frame's first byte, and
    // later rather than within the send. That leaves time for the id to change before the first
    // answer.
    link_->onSend = [this](const QByteArray& request) {
        const auto device = std::uint8_t(request[0]);
        link_->feedLater(reply(device, device == 1 ? 0x0200 : 0x0300));
    };
    QVERIFY(session_->open());
    session_->read();
    // Changed while device 1's answer is on its way: that reading is still device 1's.
    session_->setDeviceId(2);
    QTRY_COMPARE_WITH_TIMEOUT(readings_.size(), std::size_t(1), 5000);
    session_->read();
    QTRY_COMPARE_WITH_TIMEOUT(readings_.size(), std::size_t(2), 5000);

    QCOMPARE(sent(), QList<QByteArray>({ReadRequest, withCrc(hex("0203 0000 002A"))}));
    QCOMPARE(readings_[0].deviceId, 1);
    QCOMPARE(readings_[1].deviceId, 2);
    // decimals is indexed by register. The low nibble of register 2's high byte, 2 in 0x0200 and 3
    // in 0x0300, belongs to register 3; decimals shared by both devices would come out equal here.
    QCOMPARE(readings_[0].decimals.at(3), std::string("2"));
    QCOMPARE(readings_[1].decimals.at(3), std::string("3"));
    QCOMPARE(readings_[0].raw(2), std::uint16_t(0x0200));
    QCOMPARE(readings_[1].raw(2), std::uint16_t(0x0300));
}

void TestLineSession::decimalsFromRegister2_data()
{
    QTest::addColumn<int>("reg2");
    QTest::addColumn<QString>("reg3"); // high byte, low nibble
    QTest::addColumn<QString>("reg4"); // low byte; above 15 negative with low - 16
    QTest::addColumn<QString>("reg30"); // high byte, high nibble
    QTest::newRow("0x0200") << 0x0200 << "2" << "0" << "0";
    QTest::newRow("0x0300") << 0x0300 << "3" << "0" << "0";
    // High byte 0x23: low nibble 3 for register 3, high nibble 2 for register 30. Low byte 0x12 =
    // 18 is above 15, so register 4 has 18 - 16 = 2.
    QTest::newRow("0x2312") << 0x2312 << "3" << "2" << "2";
    QTest::newRow("0x0103") << 0x0103 << "1" << "3" << "0";
    // 0x10 = 16 is the lowest value of the negative range and leaves 16 - 16 = 0 decimals.
    QTest::newRow("0x0010") << 0x0010 << "0" << "0" << "0";
}

// The reading after one with other decimals: nothing of the earlier one stays.
void TestLineSession::decimalsFromRegister2()
{
    QFETCH(int, reg2);
    QFETCH(QString, reg3);
    QFETCH(QString, reg4);
    QFETCH(QString, reg30);
    openAndRead();
    // 0x4415 gives 4, 5 and 4 for registers 3, 4 and 30, none of which a row expects in that
    // place, so a value left over would show in every row.
    link_->feed(reply(1, 0x4415));
    session_->read();
    link_->feed(reply(1, std::uint16_t(reg2)));
    QCOMPARE(readings_.size(), std::size_t(2));
    const std::vector<std::string>& d = readings_[1].decimals;
    QCOMPARE(QString::fromStdString(d.at(3)), reg3);
    QCOMPARE(QString::fromStdString(d.at(4)), reg4);
    QCOMPARE(QString::fromStdString(d.at(30)), reg30);
    // The register map's own for a register register 2 does not set.
    QCOMPARE(readings_[1].decimals.at(11), std::string("2"));
}

void TestLineSession::nothingBlocksWhileAnAnswerIsAwaited_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("read") << "read";
    QTest::newRow("write") << "write";
    QTest::newRow("password") << "password";
}

// The meter answers after 300 ms; the call that asked returns long before and
// the event loop turns meanwhile.
void TestLineSession::nothingBlocksWhileAnAnswerIsAwaited()
{
    QFETCH(QString, request);
    link_->onSend = [this](const QByteArray& bytes) {
        // Nothing answers the password itself; the read sent after it gets a reply, so that row
        // ends with a reading too.
        const QByteArray answer = bytes == WriteRequest ? WriteRequest : bytes == ReadRequest ? reply() : QByteArray();
        if (!answer.isEmpty())
            QTimer::singleShot(300, link_.get(), [this, answer] { link_->feed(answer); });
    };
    QVERIFY(session_->open());

    QElapsedTimer clock;
    clock.start();
    if (request == "read")
        session_->read();
    else if (request == "write")
        session_->write(12, 888);
    else
        session_->sendPassword(Password);
    // 50 ms is far below the 300 ms of the answer, so a call that waited for it would be found
    // out.
    const qint64 took = clock.elapsed();
    QVERIFY2(took < 50, qPrintable(QString::number(took)));

    bool fired = false;
    bool underWay = false;
    // A timer of 0 ms runs as soon as the event loop turns. The state is noted inside it, at that
    // very moment, and not after the polling.
    QTimer::singleShot(0, this, [&] {
        fired = true;
        underWay = session_->answerUnderWay();
    });
    QTRY_VERIFY_WITH_TIMEOUT(fired, 5000);
    QVERIFY(underWay);
    QVERIFY(readings_.empty() && finished_.empty());

    if (request == "write") {
        QTRY_COMPARE_WITH_TIMEOUT(finished_.size(), std::size_t(1), 5000);
        QCOMPARE(finished_[0].outcome, LineSession::WriteOutcome::Echoed);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(readings_.size(), std::size_t(1), 5000);
    }
}

void TestLineSession::waitingTickIsDroppedWhenTickingStopped_data()
{
    QTest::addColumn<bool>("asked"); // read(), or else tick()
    QTest::addColumn<int>("ticking"); // -1 no check; 0 stopped meanwhile; 1 still ticking
    QTest::addColumn<bool>("goes");
    QTest::newRow("tick, ticking stopped") << false << 0 << false;
    QTest::newRow("tick, still ticking") << false << 1 << true;
    QTest::newRow("tick, no ticking check") << false << -1 << true;
    QTest::newRow("read, ticking stopped") << true << 0 << true;
}

void TestLineSession::waitingTickIsDroppedWhenTickingStopped()
{
    QFETCH(bool, asked);
    QFETCH(int, ticking);
    QFETCH(bool, goes);
    bool ticks = true;
    if (ticking >= 0)
        session_->setTickingCheck([&ticks] { return ticks; });
    QVERIFY(session_->open());
    session_->tick();
    QCOMPARE(sent(), QList<QByteArray>{ReadRequest});
    const QByteArray good = reply();
    link_->feed(good.left(40));
    // A read asked for outright does not depend on the ticking check; a tick does.
    if (asked)
        session_->read();
    else
        session_->tick();
    // Turned off after the tick was accepted, so the check has to be asked when the tick's turn
    // comes, not only when it is made. Both -1 and 1 leave ticks true.
    ticks = ticking != 0;
    link_->feed(good.mid(40));
    QCOMPARE(readings_.size(), std::size_t(1));
    QCOMPARE(sent().size(), goes ? 2 : 1);
    QCOMPARE(session_->answerUnderWay(), goes);
}

void TestLineSession::refreshTimerIsHeldWhileAnAnswerIsUnderWay_data()
{
    QTest::addColumn<int>("periodMs");
    QTest::addColumn<int>("answerTakesMs");
    QTest::addColumn<bool>("nextWithTheLastByte");
    QTest::newRow("several periods pass during the answer") << 20 << 150 << true;
    QTest::newRow("the period is not over when it ends") << 1000 << 500 << false;
}

// The timer does not fire while an answer arrives; a tick that fell due is
// taken with the answer's last byte, and one that did not comes in its phase.
void TestLineSession::refreshTimerIsHeldWhileAnAnswerIsUnderWay()
{
    QFETCH(int, periodMs);
    QFETCH(int, answerTakesMs);
    QFETCH(bool, nextWithTheLastByte);
    PeriodTimer timer;
    connect(&timer, &PeriodTimer::tick, session_.get(), &LineSession::tick);
    QSignalSpy ticks(&timer, &PeriodTimer::tick);
    session_->setRefreshTimer(&timer);
    QVERIFY(session_->open());
    QElapsedTimer clock;
    clock.start();
    // Started along with the clock, so that the next tick can be timed from the same zero.
    timer.setPeriod(periodMs);
    session_->tick();
    QCOMPARE(sent().size(), 1);
    // Held from the moment the request is out, not from the first byte of the answer.
    QVERIFY(timer.isHeld());

    const QByteArray good = reply();
    link_->feed(good.left(40));
    QTest::qWait(answerTakesMs);
    QCOMPARE(ticks.count(), 0);
    link_->feed(good.mid(40));
    QCOMPARE(readings_.size(), std::size_t(1));
    // Seven periods of 20 ms fit into 150 ms, yet one request goes, not one for each; being on the
    // line, it holds the timer again.
    QCOMPARE(sent().size(), nextWithTheLastByte ? 2 : 1);
    QCOMPARE(timer.isHeld(), nextWithTheLastByte);
    if (nextWithTheLastByte)
        return;
    // About 500 ms of the period are left at this point: the tick is due some 1000 ms after the
    // start.
    QVERIFY(ticks.wait(5000));
    const qint64 at = clock.elapsed();
    QCOMPARE(sent().size(), 2);
    // Restarted when the answer ended, it would have come at 1500 ms or later.
    QVERIFY2(at >= periodMs && at < periodMs + answerTakesMs - 50, qPrintable(QString::number(at)));
}

void TestLineSession::backToBackReadsFollowEachAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("a good reply") << "good";
    QTest::newRow("a reply that fails its check") << "corrupted";
    QTest::newRow("no answer") << "none";
}

// Back to back, the next read goes out as soon as an answer has ended in any
// way, and none once ticks stop.
void TestLineSession::backToBackReadsFollowEachAnswer()
{
    QFETCH(QString, answer);
    bool ticking = true;
    session_->setTickingCheck([&ticking] { return ticking; });
    // Short enough for the silent row to end soon, and for the 300 ms wait at the end to outlast
    // it.
    session_->setResponseTimeoutMs(60);
    session_->setBackToBack(true);
    openAndRead();
    const auto answerIt = [&] {
        if (answer == "good")
            link_->feed(reply());
        else if (answer == "corrupted")
            link_->feed(corrupted(reply()));
    };
    answerIt();
    if (answer == "good") {
        // Within the last byte's handling: no timer in between.
        QCOMPARE(sent().size(), 2);
        QCOMPARE(readings_.size(), std::size_t(1));
    }
    // Nothing but the session asks for this second read. After a failed check it follows a quiet
    // wait, after silence the timeout, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(sent().size(), 2, 5000);
    QCOMPARE(sent().back(), ReadRequest);
    // Turned off while the second read is out: its answer or its timeout ends it, and no third
    // follows.
    ticking = false;
    answerIt();
    QTest::qWait(300);
    QCOMPARE(sent().size(), 2);
    QVERIFY(!session_->answerUnderWay());
}

void TestLineSession::readingIsReadyOnceTheNextRequestIsOut_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("the request is written") << "written" << QStringList{"sent", "sent", "ready"};
    QTest::newRow("its write fails") << "failed" << QStringList{"sent", "ready"};
    QTest::newRow("the line is closed first") << "closed" << QStringList{"sent", "ready"};
}

// On a link that writes on its own, the table is drawn once the read that
// waited for it is on the line, or as soon as it is known not to go.
void TestLineSession::readingIsReadyOnceTheNextRequestIsOut()
{
    QFETCH(QString, then);
    QFETCH(QStringList, order);
    // The link now reports a frame as written from the event loop, some time after taking it,
    // which opens a gap between the request and requestSent.
    link_->setAnnounceLater(true);
    QStringList seen;
    connect(session_.get(), &LineSession::requestSent, this, [&seen] { seen << "sent"; });
    connect(session_.get(), &LineSession::readingReady, this, [&seen] { seen << "ready"; });
    QVERIFY(session_->open());
    session_->read();
    QTRY_COMPARE_WITH_TIMEOUT(seen, QStringList{"sent"}, 5000);
    const QByteArray good = reply();
    link_->feed(good.left(40));
    session_->read();
    // Set once the first request is out, so that it hits the second, which the feed() below sends.
    if (then == "failed")
        link_->failNextWrite();
    link_->feed(good.mid(40));
    QCOMPARE(readings_.size(), std::size_t(1));
    // The reading is delivered, but readingReady is held back until it is known what became of the
    // second request.
    QCOMPARE(seen, QStringList{"sent"});
    if (then == "closed")
        session_->close();
    QTRY_COMPARE_WITH_TIMEOUT(seen, order, 5000);
    // Once in each row: a failed write or a closed line must release readingReady, but not repeat
    // it.
    QCOMPARE(readyCount_, 1);
}

// Needs no GUI, but does need an application object, whose event loop runs the timers used here.
QTEST_GUILESS_MAIN(TestLineSession)
#include "tst_linesession.moc"

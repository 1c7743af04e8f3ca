#pragma once

#include "link/bytelink.h"
#include "modbus/replyassembly.h"
#include "serial/statuslamp.h"
#include "session/meterreading.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AppState;
class PeriodTimer;

// One line to the meters and every rule of talking on it: one request out at
// a time, a read asked for while an answer arrives waits for its end, the
// response timeout, the quiet wait after a reply that failed its check, the
// silence before each request, the retry after a lost reply. It tells what
// happened as facts (a reading, a discarded reply, a request sent, an answer
// overdue, the link's state); front ends turn them into lamps and texts.
// Everything runs on the thread that owns it, and nothing sleeps there.
class LineSession final : public QObject {
    Q_OBJECT
public:
    // How long a request may go without a byte in answer before a read is sent
    // although the line is not known to be alive.
    static constexpr int ResponseTimeoutMs = 1000;
    // After a reply failed its check: this much silence says no answer was
    // hiding behind it, and the next request may go out.
    static constexpr int QuietAfterFaultMs = 50;
    // Character times of silence that end a frame on an RTU line.
    static constexpr qint64 FrameGapTenthChars = 35;

    // What the status lamp shows: grey closed, green alive (the port just
    // opened or the meter has just sent something), red for the rest.
    enum class LinkState {
        Closed,
        Live,
        AwaitingAnswer, // a request went out (or waits behind one that did)
        NoAnswer,       // the last request went unanswered for the response timeout
        OpenFailed,     // the last open() failed
        LineLost,       // the line went away while open
        NotConnected,   // closed, and nothing could go out
    };
    Q_ENUM(LinkState)

    enum class WriteOutcome {
        Echoed,      // the meter answered with the request itself: it took the value
        Refused,     // an exception reply; detail: its code
        WrongAnswer, // bytes that are neither
        NoAnswer,    // nothing within the response timeout
        NotSent,     // the link was closed, or closed before the write's turn came
    };
    Q_ENUM(WriteOutcome)

    // state holds the request and the reply under assembly (it outlives the session).
    LineSession(ByteLink& link, AppState& state, QObject* parent = nullptr);
    ~LineSession() override;

    ByteLink& link() const { return link_; }
    ReplyAssembly& assembly() const { return *assembly_; }

    // The device requests go to (its low 8 bits).
    void setDeviceId(int id) { deviceId_ = id; }
    int deviceId() const { return deviceId_; }
    // The device the last read or write went to: the one an overdue answer
    // was asked of, which is not the selected one while several are polled.
    int askedDeviceId() const { return askedDeviceId_; }
    // A longer silence before each request than the line's 3.5 characters,
    // for meters that need one; 0 for none.
    void setMinimumGapUs(qint64 us) { minimumGapUs_ = us < 0 ? 0 : us; }
    qint64 quietBeforeRequestUs() const;
    // How long a request may go without a byte in answer (ResponseTimeoutMs
    // unless set; at least 1).
    void setResponseTimeoutMs(int ms) { responseTimeoutMs_ = ms < 1 ? 1 : ms; }
    int responseTimeoutMs() const { return responseTimeoutMs_; }
    // What a request of this many bytes waits for the first byte of its
    // answer: the response timeout, but never less than the line takes to
    // carry the request and a whole reply where the link hands over only
    // whole replies.
    int firstAnswerWaitMs(qsizetype requestBytes) const;

    bool open();
    void close();
    bool isOpen() const { return link_.isOpen(); }
    LinkState linkState() const { return state_; }

    // A read of the 42 registers. Asked for while an answer is under way, it
    // goes out the moment that answer ends (is complete, discarded or overdue).
    void read();
    // A read of the refresh timer: one that waited is dropped when ticking
    // stopped meanwhile.
    void tick();
    // Whether ticks still come (the refresh timer runs); without one, a tick
    // that waited always goes.
    void setTickingCheck(std::function<bool()> ticking) { ticking_ = std::move(ticking); }
    // The timer whose ticks come to tick(): it is held while an answer is
    // under way, so that it does not wake the thread for nothing, and a tick
    // that fell due meanwhile is taken the moment the answer ends. Null for none.
    void setRefreshTimer(PeriodTimer* timer);
    // Reads again whenever an answer ends and nothing else waits (while ticks
    // still come, see setTickingCheck): reads at the line's own pace.
    void setBackToBack(bool on) { backToBack_ = on; }
    // Writes one register (value as it goes out). Waits like a read; the
    // answer is told by writeFinished. Replies are not taken until the next read.
    void write(int address, int value);
    // The text commands: sent as they stand once no answer is under way. The
    // password is followed by a read; the mode switch goes only while the
    // line is alive, as nothing can answer it otherwise.
    void sendPassword(const QByteArray& command);
    void switchMode(const QByteArray& command);

    bool answerUnderWay() const { return replyUnderWay_; }
    // The lamp is state: green says the line is alive and a read may go out.
    // Setting it is telling the session so (red: a request under way).
    StatusLamp& lamp() const;

signals:
    // A read was asked for (it may wait for an answer under way).
    void readAsked();
    // A reply passed its check, before any read that waited for it goes out.
    void reading(const MeterReading& reading);
    // The same once that read is on the line: the time to draw it.
    void readingReady(const MeterReading& reading);
    // Bytes off the line, before the session takes them (a view: copy to keep).
    void bytesReceived(const QByteArray& bytes, qint64 lineTimeUs);
    // fault is a ReplyFault, detail its detail.
    void replyDiscarded(int fault, int detail);
    void requestSent(const QByteArray& bytes, qint64 lineTimeUs);
    // A request went without any byte in answer for ResponseTimeoutMs.
    void answerOverdue();
    // The meter stopped answering, the line was lost or closed: readings
    // before and after do not join.
    void readingsInterrupted();
    // The answer under way ended (complete, discarded, overdue) and whatever
    // waited for it has gone out.
    void answerEnded();
    void linkStateChanged(LineSession::LinkState state);
    void writeFinished(int address, int value, LineSession::WriteOutcome outcome, int detail);
    void lineLost();
    // The link dropped input it could not keep up with; total since it opened.
    void inputDropped(qint64 total);

private:
    enum class ReadCall { Asked, Tick };
    enum class Outstanding { None, Read, Write };
    struct Command {
        enum class Kind { Write, Password, ModeSwitch } kind;
        int deviceId = 0; // a write goes to the device it was asked of
        int address = 0;
        int value = 0;
        QByteArray bytes;
    };

    class Lamp;

    void readRegisters(ReadCall call);
    // Runs the command now, or in its turn once the answer under way ends.
    void ask(const Command& command);
    void run(const Command& command);
    void sendWrite(int deviceId, int address, int value);
    // Every request and command goes through here, so a missing answer is noticed.
    bool transmit(const QByteArray& bytes);
    void onReceived(const QByteArray& bytes, qint64 lineTimeUs);
    void onByte(std::uint8_t value);
    void onWriteAnswerByte(std::uint8_t value);
    void finishWrite(WriteOutcome outcome, int detail);
    void onAccepted(const ReplyAssembly::Frame& frame);
    void onDiscarded(ReplyFault fault, int detail);
    void onDeviceLost();
    void onAnswerOverdue();
    void onLineQuiet();
    void beginAnswer(Outstanding what);
    void endReply();
    void forgetReply();
    void turnRed();
    void setState(LinkState state);
    void onLampColour(std::uint32_t colour);
    void onSent(const QByteArray& bytes, qint64 lineTimeUs);
    void onSendFailed();
    // The reading held back until the request sent after it is on the line.
    void releaseReading();

    ByteLink& link_;
    AppState& app_;
    std::unique_ptr<Lamp> lamp_;
    std::unique_ptr<ReplyAssembly> assembly_;
    int deviceId_ = 1;
    int askedDeviceId_ = 1;
    qint64 minimumGapUs_ = 0;
    int responseTimeoutMs_ = ResponseTimeoutMs;
    std::function<bool()> ticking_;
    QPointer<PeriodTimer> refreshTimer_;
    bool backToBack_ = false;
    LinkState state_ = LinkState::Closed;

    // The last request sent while the link was open, and whether any byte has
    // arrived since; answerWatch_ also runs out when an answer under way
    // stops short, counting from its last byte.
    bool awaitingAnswer_ = false;
    bool answerOverdue_ = false;
    // Why the link is closed although nobody closed it.
    bool openFailed_ = false;
    bool lineLost_ = false;
    QElapsedTimer sinceRequest_;
    QElapsedTimer sinceByte_;
    QTimer answerWatch_;

    // A request is out and its answer neither complete, discarded nor
    // overdue: nothing more goes out meanwhile.
    bool replyUnderWay_ = false;
    bool replyEnded_ = false;
    Outstanding outstanding_ = Outstanding::None;
    enum class Deferred { None, Tick, Asked };
    Deferred deferred_ = Deferred::None;
    std::deque<Command> waiting_;
    // A failed reply may be stray bytes in front of the real answer: it is
    // reported once the line has been quiet after it.
    QTimer quietWatch_;

    QByteArray writeRequest_;
    std::vector<std::uint8_t> writeAnswer_;
    int writeAddress_ = 0;
    int writeValue_ = 0;

    // Requests handed to the link and not yet announced as sent, and the
    // reading whose drawing waits for them.
    int unsent_ = 0;
    std::optional<MeterReading> heldReading_;

    qint64 byteTimeUs_ = -1;
    // Changes whenever the line opens or closes, so that the rest of a batch
    // of bytes is not taken once a handler closed it.
    std::uint64_t generation_ = 0;
};

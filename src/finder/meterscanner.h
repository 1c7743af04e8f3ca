#pragma once

#include "finder/scananswer.h"
#include "finder/scanorder.h"
#include "serial/serialchannel.h"

#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

class QSettings;
class TcpLink;

// One port the finder may scan.
struct ScanPort {
    QString device;    // what is opened: a device path, COMn on Windows, or a gateway's address
    int comNumber = 0; // the COM number that leads to it, 0 if none
};

// What to try, in the order given: for each port, for each device ID, every
// baud rate. Trying all rates for one ID before the next keeps the common
// case (a low ID at some rate) seconds away instead of minutes.
struct ScanPlan {
    std::vector<ScanPort> ports;
    std::vector<int> deviceIds;
    std::vector<int> bauds;
    // The tries of each port in this order (ScanOrder::tries); empty: every
    // ID of deviceIds at every rate of bauds, ID by ID.
    std::vector<ScanOrder::Try> tries;
    bool stopAtFirstFind = true;
    // Each wait is SlowMeterExtraMs longer, for a meter that answers late.
    bool slowMeters = false;
};

// An answer that came, but not to a read of its own: a second read at the
// same port, rate and ID got none. Most likely the late answer to an
// earlier read of that ID at another rate, whose wait had ended.
struct LateAnswer {
    ScanPort port;
    int baud = 0; // the rate it was heard at
    int deviceId = 0;
};

struct MeterFind {
    ScanPort port;
    int baud = 0;
    int deviceId = 0;
    AnswerKind kind = AnswerKind::None;
    int exceptionCode = 0;
    QString serialNumber; // for a meter reply only
    QString englishSerialNumber; // the same in the English window's words
};

// Sends one read request per combination on a channel of its own (opened
// exclusively, like the window's) and waits for an answer, never blocking the
// event loop for longer than a send.
class MeterScanner : public QObject {
    Q_OBJECT
public:
    enum class End {
        Completed, // every combination tried
        Found,     // stopped at the first find
        Stopped,   // stop() was called
        PortLost,  // the port went away mid-scan
    };
    Q_ENUM(End)

    // Why a port was passed over.
    enum class Skip { HeldByWindow, Missing, Busy, NoPermission, Configuration, Other };
    Q_ENUM(Skip)

    // Between baud rates the line must have been quiet this long, so the end
    // of a late answer at the old rate is not read at the new one.
    static constexpr int DrainQuietMs = 20;
    // A device that never pauses (one streaming text) must not stall the scan.
    static constexpr int DrainMaxMs = 500;
    // More bytes in one wait than any line at the finder's rates carries in
    // it (115200 baud brings about 700 in its 60 ms): a device that floods
    // the port. The combination counts as noisy and the scan moves on.
    static constexpr int FloodBytes = 4096;
    // The longer wait of ScanPlan::slowMeters.
    static constexpr int SlowMeterExtraMs = 1000;
    // The wait on a gateway, which has no baud rate of ours: its own round
    // trip on top of the meter's answer on its serial side (about 100 ms at
    // 9600 baud). Each device ID is tried once there, its rate reported as 0.
    static constexpr int GatewayWaitMs = 500;

    // settings resolves COM numbers for the channel; it must outlive the scanner.
    explicit MeterScanner(const QSettings& settings, QObject* parent = nullptr);
    ~MeterScanner() override;

    // Tells whether the window holds a device open; such a port is skipped.
    void setHeldCheck(std::function<bool(const QString& device)> held) { held_ = std::move(held); }

    // False when the plan has no combination or a scan runs.
    bool start(const ScanPlan& plan);
    // Ends the scan at once: the channel is closed and finished() emitted
    // before this returns.
    void stop();
    bool isRunning() const { return running_; }

    int combinationsDone() const { return done_; }
    int combinationCount() const { return total_; }
    // The waits still ahead if nothing answers.
    qint64 remainingMs() const;
    const std::vector<MeterFind>& finds() const { return finds_; }
    const std::vector<LateAnswer>& lateAnswers() const { return late_; }
    // Combinations whose wait saw bytes that were no answer: noise at a wrong
    // rate, another address, a bad CRC.
    int unansweredWithBytes() const { return noisy_; }
    // The port being scanned, or the one the scan ended on.
    const ScanPort& currentPort() const { return port_; }

signals:
    void trying(const ScanPort& port, int baud, int deviceId);
    void found(const MeterFind& find);
    void lateAnswerSeen(const LateAnswer& late);
    void portSkipped(const ScanPort& port, MeterScanner::Skip why, const QString& detail);
    void finished(MeterScanner::End end);

private:
    void beginPort();
    void nextCombination();
    void sendRequest();
    // A find is reported only when a second read to the same ID at the same
    // rate is answered the same way.
    void confirm();
    void report(const MeterFind& find);
    int waitMs(int baud) const;
    void onStep();
    void onByte(int value);
    // The port of this plan entry, a serial channel or a gateway.
    bool openPort(int baud);
    void closePort();
    bool portOpen() const;
    bool sendRead(int deviceId);
    qint64 byteTimeUs() const;
    ByteLink::OpenFailure portFailure() const;
    QString portError() const;
    void onFlood();
    // Opens the port again at baud after a flood; false when the scan went
    // on elsewhere (the port is gone or taken).
    bool reopen(int baud);
    void onDeviceLost();
    void finish(End end);
    void advance();

    SerialChannel channel_;
    QPointer<TcpLink> gateway_; // while the port scanned is a network address
    qint64 gatewayByteUs_ = -1;
    std::set<int> triedIds_; // on a gateway, each ID once
    std::function<bool(const QString&)> held_;
    ScanPlan plan_;
    ScanPort port_;
    bool running_ = false;
    // Changes with every start and end, so a step posted by one scan never
    // acts on the next.
    std::uint64_t generation_ = 0;
    std::size_t portIndex_ = 0;
    std::size_t combination_ = 0; // the index in plan_.tries, within the port
    int channelBaud_ = 0;
    int done_ = 0;
    int total_ = 0;
    int noisy_ = 0;

    enum class Phase { Idle, Draining, Waiting, Confirming };
    Phase phase_ = Phase::Idle;
    QTimer step_;
    QElapsedTimer sinceByte_;
    QElapsedTimer draining_;
    // The last bytes of the wait, at most 2 * LongestAnswer.
    std::vector<std::uint8_t> received_;
    int burst_ = 0; // bytes since the wait or the drain began
    qint64 sentAtUs_ = -1;
    std::vector<MeterFind> finds_;
    std::vector<LateAnswer> late_;
    MeterFind candidate_; // the first answer, while the second read is awaited
};

Q_DECLARE_METATYPE(ScanPort)
Q_DECLARE_METATYPE(MeterFind)
Q_DECLARE_METATYPE(LateAnswer)

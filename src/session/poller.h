#pragma once

#include "session/meterreading.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class LineSession;

// What the poller knows of one meter on the line.
struct PolledMeter {
    enum class Outcome {
        None,     // not asked yet
        Reading,  // the last request got a table
        Fault,    // it got an answer that was discarded (fault, faultDetail)
        NoAnswer, // nothing from this meter within the response timeout
    };
    struct Counters {
        qint64 requests = 0;
        qint64 readings = 0;
        qint64 faults = 0;
        qint64 noAnswers = 0;
    };

    int deviceId = 0;
    Outcome outcome = Outcome::None;
    int fault = 0; // a ReplyFault
    int faultDetail = 0;
    // The latest table of this meter, whoever asked for it, with its decimals.
    std::optional<MeterReading> last;
    // Poller clock (ms) of its latest answer of any kind; -1 before one.
    qint64 lastAnswerMs = -1;
    Counters counters;
    // Requests in a row that got nothing; from DeadAfterMisses on it is
    // asked only when nextDueMs has come.
    int misses = 0;
    qint64 backoffMs = 0;
    qint64 nextDueMs = 0;

    bool silent() const;
};

// Several meters on the one line of a LineSession, asked in turn: one request
// at a time, each after the line's silence (the session and its link keep
// every rule of reading), one round of the listed meters per period, or round
// after round when the period is 0. A meter that stops answering is asked less
// often, so that it costs the others little; its first answer brings it back.
// Between the requests of its rounds the session's device is the selected
// meter, so what is asked of the session meanwhile (a write, the text
// commands, a backup's reads) goes to that meter: the session holds it until
// the answer under way is in, and the next round's request waits for its
// answers in turn.
class Poller final : public QObject {
    Q_OBJECT
public:
    static constexpr int DeadAfterMisses = 3;
    static constexpr qint64 FirstBackoffMs = 10'000;
    static constexpr qint64 LongestBackoffMs = 60'000;

    // Milliseconds of a steady clock; tests pass one of their own.
    using Clock = std::function<qint64()>;

    explicit Poller(LineSession& session, QObject* parent = nullptr);
    ~Poller() override;

    void setClock(Clock clock);
    qint64 now() const { return clock_(); }

    // Device IDs 1..247, in the order they are asked; others, and repeats,
    // are left out. Meters kept keep what is known of them.
    void setDeviceIds(const std::vector<int>& ids);
    const std::vector<int>& deviceIds() const { return ids_; }
    const PolledMeter* meter(int deviceId) const;

    // The meter the commands go to (and, between rounds, the session's device).
    void setSelected(int deviceId);
    int selected() const { return selected_; }

    // Milliseconds from the start of one round to the next; 0 back to back.
    void setPeriodMs(int ms);
    int periodMs() const { return periodMs_; }

    void start();
    void stop();
    bool isRunning() const { return running_; }
    // A request of a round is out and its answer not in.
    bool turnUnderWay() const { return turn_.has_value(); }

    // While held (a backup or a restore is talking to the selected meter),
    // no round's request goes out. Holds nest.
    void hold();
    void release();

signals:
    // What is known of a meter changed (its outcome, reading or counters).
    void meterChanged(int deviceId);
    // Every due meter of the round has been asked.
    void roundFinished();

private:
    struct Turn {
        int deviceId = 0;
        bool reading = false;
        bool overdue = false;
        int fault = -1;
        int faultDetail = 0;
    };

    PolledMeter& meterOf(int deviceId);
    void onReading(const MeterReading& reading);
    void onDiscarded(int fault, int detail);
    void onOverdue();
    // The session may have finished what it was doing: look once its handlers are done.
    void checkSoon();
    void check();
    void finishTurn();
    void next();
    void beginRound();
    void scheduleRound();
    void askNext();
    qint64 nextDueOfAll() const;

    LineSession& session_;
    Clock clock_;
    std::vector<int> ids_;
    std::map<int, PolledMeter> meters_;
    int selected_ = 1;
    int periodMs_ = 1000;
    bool running_ = false;
    int held_ = 0;
    bool checkPosted_ = false;

    std::optional<Turn> turn_;
    std::deque<int> round_;
    bool inRound_ = false;
    qint64 roundStartMs_ = 0;
    QTimer roundTimer_;
    QTimer retryTimer_;
};

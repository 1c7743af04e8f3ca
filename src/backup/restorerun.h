#pragma once

#include "backup/freshread.h"

#include <QObject>
#include <QTimer>

#include "session/linesession.h"

#include <cstdint>
#include <functional>
#include <vector>

struct AppState;

// Writes registers one at a time as an edit would, and reads each back before
// the next: the meter must answer the write with its echo and the table
// rendered afterwards must show the value written. The first failure ends the
// run; what comes after it is not tried. A read comes first, so that no write
// goes out into a reply still under way and its bytes are not taken for the echo.
class RestoreRun final : public QObject {
    Q_OBJECT
public:
    struct Step {
        int address = 0;
        std::uint16_t value = 0; // as in the file; the write carries it clamped
    };

    enum class Outcome {
        NotTried,
        Verified,
        NotConnected,   // the port was closed: nothing could go out
        NoAnswer,       // no echo within the time
        Exception,      // detail: the exception code
        WrongAnswer,    // bytes that are neither the echo nor an exception
        NoReadBack,     // written, but no table came afterwards
        ReadBackDiffers, // detail: the value the table showed
    };

    // How long a write may wait for its echo: the session's response timeout
    // and the same again for a loaded machine.
    int answerMs() const { return 2 * session_.responseTimeoutMs(); }

    // state gives the write limits; followAddress is told the device ID to
    // use from now on when register 0 is written (and again the old one
    // when the meter refused it), so the line's owner shows and keeps it.
    RestoreRun(LineSession& session, const AppState& state, std::function<void(int deviceId)> followAddress,
               std::vector<Step> steps, QObject* parent = nullptr);

    void start();
    // Stops after the register under way; the rest is not tried.
    void stop() { stopRequested_ = true; }
    bool running() const { return running_; }

    const std::vector<Step>& steps() const { return steps_; }
    Outcome outcome(int index) const { return outcomes_[std::size_t(index)]; }
    int detail(int index) const { return details_[std::size_t(index)]; }
    // The value the write carried (clamped), once it went out.
    int written(int index) const { return written_[std::size_t(index)]; }
    bool stopped() const { return stopRequested_; }
    // The read before the first write got no table: nothing was written.
    bool startFailed() const { return startFailed_; }

signals:
    void stepStarted(int index);
    void stepFinished(int index);
    void finished();

private:
    enum class Phase { Idle, Starting, Writing, ReadingBack };

    void next();
    void finishStep(Outcome outcome, int detail = 0);
    void end();
    void onWriteFinished(int address, int value, LineSession::WriteOutcome outcome, int detail);
    void onAnswerTimeout();
    void onReadBack(const QByteArray& frame);
    void onReadBackFailed();

    LineSession& session_;
    const AppState& state_;
    std::function<void(int)> followAddress_;
    std::vector<Step> steps_;
    std::vector<Outcome> outcomes_;
    std::vector<int> details_;
    std::vector<int> written_;
    std::size_t current_ = 0;
    Phase phase_ = Phase::Idle;
    bool running_ = false;
    bool stopRequested_ = false;
    bool startFailed_ = false;
    int deviceIdBefore_ = 0;

    QTimer answerTimer_;
    FreshRead readBack_;
};

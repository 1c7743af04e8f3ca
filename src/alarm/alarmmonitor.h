#pragma once

#include "alarm/alarmrules.h"
#include "alarm/eventlog.h"
#include "session/meterreading.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class LineSession;

// The alarms of every meter read on a line: the readings and the requests
// left unanswered go to each meter's Watch, and what it raises or clears is
// told once, written to the events file when one is set.
class AlarmMonitor final : public QObject {
    Q_OBJECT
public:
    explicit AlarmMonitor(QObject* parent = nullptr);
    ~AlarmMonitor() override;

    // Takes the session's readings, unanswered requests and interruptions.
    void attach(LineSession& session);

    void setRules(int deviceId, const Alarm::Rules& rules);
    Alarm::Rules rules(int deviceId) const;
    // Where the limits of a meter first seen come from (none without it).
    void setRulesSource(std::function<Alarm::Rules(int deviceId)> source) { rulesSource_ = std::move(source); }
    // Whether a meter without limits raises "no answer" (true unless set).
    void setNoAnswerWithoutLimits(bool on) { noAnswerWithoutLimits_ = on; }
    // The meters seen so far, by device ID.
    std::vector<int> devices() const;
    // The alarms of the meter raised now, oldest first.
    std::vector<Alarm::Event> active(int deviceId) const;

    // Events go to the events file in folder too, opened at the first of
    // them; an empty folder writes none.
    void setEventFolder(const QString& folder);
    // The same, asked at each event: the file follows the folder it names.
    void setEventFolder(std::function<QString()> folder);
    EventLog& eventLog() { return events_; }

    void onReading(const MeterReading& reading);
    void onAnswerOverdue(int deviceId, qint64 lineTimeUs);
    void onInterrupted();

signals:
    // An alarm raised or cleared, with what it says in the current language.
    void alarm(const Alarm::Event& event, const QString& text);
    // The events file could not be opened or written; reason in the current language.
    void eventLogFailed(const QString& reason);

private:
    Alarm::Watch& watchOf(int deviceId);
    void tell(const std::vector<Alarm::Event>& events);

    std::map<int, Alarm::Watch> watches_;
    std::function<Alarm::Rules(int)> rulesSource_;
    bool noAnswerWithoutLimits_ = true;
    EventLog events_;
    std::function<QString()> folderOf_;
    QString folder_;
    bool eventsFailed_ = false;
};

#pragma once

#include "alarm/alarmmonitor.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <functional>
#include <memory>

class LineSession;

// The alarm options of `log`: --alarm RULE (repeated: "voltage<11.5",
// "temperature>45") and --exit-on-alarm. Each alarm raised or cleared is a
// line on stderr and in the events file beside the log.
class CliAlarms {
public:
    CliAlarms();

    void addOptions(QCommandLineParser& parser);
    // False, with error() set, when a rule is malformed.
    bool takeOptions(const QCommandLineParser& parser);
    QString error() const { return error_; }

    // Whether any alarm is asked for.
    bool watching() const { return watching_; }
    bool exitOnAlarm() const { return exitOnAlarm_; }

    // Watches every meter the session reads, each by the same rules; events
    // go to the events file in folder (none for an empty folder). raised is
    // called after an alarm is raised and told.
    // nameMeters: several are read, and each line says whose alarm it is.
    void start(LineSession& session, const QString& folder, bool nameMeters, std::function<void()> raised);
    // Writes what waits to the events file and closes it; false, with
    // failure() set, when the file failed.
    bool stop();
    QString failure() const { return failure_; }
    bool anyRaised() const { return anyRaised_; }
    // Where the alarms are told once started; null when none is watched.
    AlarmMonitor* monitor() const { return monitor_.get(); }

private:
    QCommandLineOption alarm_;
    QCommandLineOption exitOnAlarmOption_;
    QString error_;
    Alarm::Rules rules_;
    bool watching_ = false;
    bool exitOnAlarm_ = false;
    bool anyRaised_ = false;
    QString failure_;
    std::unique_ptr<AlarmMonitor> monitor_;
};

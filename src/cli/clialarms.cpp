/*
 * Turns the alarm options of the command line into a running monitor on a line session. The calls
 * go in order: addOptions before parsing, takeOptions after it, then start, and stop at the end.
 * takeOptions decides whether there is anything to watch; if not, start creates no monitor and
 * stop simply reports success.
 */
#include "cli/clialarms.h"

#include "alarm/alarmtexts.h"
#include "cli/clioutput.h"

#include <QCoreApplication>

CliAlarms::CliAlarms()
    : alarm_(QStringList{QStringLiteral("alarm")},
             QCoreApplication::translate("CliAlarms",
                                         "报警条件，可重复：voltage<11.5、temperature>45；量为 voltage、current、power、"
                                         "temperature、capacity（Ah）、percent（%），单位与数据表相同"),
             QStringLiteral("rule"))
    , exitOnAlarmOption_(QStringList{QStringLiteral("exit-on-alarm")},
                          QCoreApplication::translate("CliAlarms", "第一次报警时结束，退出码 6"))
{
}

void CliAlarms::addOptions(QCommandLineParser& parser)
{
    parser.addOption(alarm_);
    parser.addOption(exitOnAlarmOption_);
}

bool CliAlarms::takeOptions(const QCommandLineParser& parser)
{
    // Rules add up in rules_ in the order given. The first malformed one ends the loop, and those
    // before it stay in rules_.
    for (const QString& rule : parser.values(alarm_)) {
        if (!Alarm::addRule(rules_, rule.toStdString())) {
            error_ = QCoreApplication::translate("CliAlarms", "无效的报警条件：%1（例如 voltage<11.5 或 temperature>45）")
                         .arg(rule);
            return false;
        }
    }
    exitOnAlarm_ = parser.isSet(exitOnAlarmOption_);
    // The exit flag alone is enough to watch: the monitor then runs with an empty rule set.
    watching_ = exitOnAlarm_ || !rules_.empty();
    return true;
}

void CliAlarms::start(LineSession& session, const QString& folder, bool nameMeters, std::function<void()> raised)
{
    if (!watching_)
        return;
    monitor_ = std::make_unique<AlarmMonitor>();
    // The lambda holds its own copy of the rules and ignores its argument, so every meter gets the
    // same set.
    monitor_->setRulesSource([rules = rules_](int) { return rules; });
    monitor_->setEventFolder(folder);
    monitor_->attach(session);
    QObject::connect(monitor_.get(), &AlarmMonitor::alarm, monitor_.get(),
                     [this, raised, nameMeters](const Alarm::Event& event, const QString& text) {
                         CliOutput::message(nameMeters ? AlarmTexts::ofMeter(event.deviceId, text) : text);
                         if (event.raised) {
                             // Set before the callback runs, so raised may already ask
                             // anyRaised(). A cleared alarm is printed but does not reach this
                             // branch.
                             anyRaised_ = true;
                             if (raised)
                                 raised();
                         }
                     });
    QObject::connect(monitor_.get(), &AlarmMonitor::eventLogFailed, monitor_.get(),
                     [this](const QString& reason) { failure_ = reason; });
}

bool CliAlarms::stop()
{
    if (!monitor_)
        return true;
    monitor_->eventLog().stop();
    // Read after the log has stopped, so that a failure of the last writes counts too. A reason
    // already reported by the signal is kept.
    if (failure_.isEmpty())
        failure_ = monitor_->eventLog().failure();
    return failure_.isEmpty();
}

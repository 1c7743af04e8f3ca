/*
 * Keeps one Watch per device ID and feeds it the session's readings, overdue answers and
 * interruptions. The events a Watch returns pass through tell, which tries the events file first
 * and then emits the alarm signal whether or not the file worked. watchOf creates a Watch at first
 * contact and it is kept from then on, while rules() and active() only look and create none.
 */
#include "alarm/alarmmonitor.h"

#include "alarm/alarmtexts.h"
#include "link/linetime.h"
#include "record/readingnumbers.h"
#include "session/linesession.h"

#include <QDateTime>

AlarmMonitor::AlarmMonitor(QObject* parent)
    : QObject(parent)
{
}

AlarmMonitor::~AlarmMonitor() = default;

void AlarmMonitor::attach(LineSession& session)
{
    connect(&session, &LineSession::reading, this, &AlarmMonitor::onReading);
    // The session is asked for the device ID at the moment of the signal, since by then it may
    // differ from the one at attach time.
    connect(&session, &LineSession::answerOverdue, this,
            [this, s = &session] { onAnswerOverdue(s->askedDeviceId(), lineTimeNowUs()); });
    connect(&session, &LineSession::readingsInterrupted, this, &AlarmMonitor::onInterrupted);
}

// The rules source is asked once per device ID, when its watch is made. References into a std::map
// stay valid while other watches are added.
Alarm::Watch& AlarmMonitor::watchOf(int deviceId)
{
    auto found = watches_.find(deviceId);
    if (found == watches_.end())
        found = watches_.emplace(deviceId, Alarm::Watch(deviceId, rulesSource_ ? rulesSource_(deviceId) : Alarm::Rules()))
                    .first;
    return found->second;
}

void AlarmMonitor::setRules(int deviceId, const Alarm::Rules& rules)
{
    tell(watchOf(deviceId).setRules(rules, lineTimeNowUs()));
}

Alarm::Rules AlarmMonitor::rules(int deviceId) const
{
    const auto found = watches_.find(deviceId);
    return found == watches_.end() ? Alarm::Rules() : found->second.rules();
}

std::vector<Alarm::Event> AlarmMonitor::active(int deviceId) const
{
    const auto found = watches_.find(deviceId);
    return found == watches_.end() ? std::vector<Alarm::Event>() : found->second.active();
}

std::vector<int> AlarmMonitor::devices() const
{
    // The map runs in ascending key order, so the IDs come out sorted.
    std::vector<int> ids;
    for (const auto& [id, watch] : watches_)
        ids.push_back(id);
    return ids;
}

void AlarmMonitor::setEventFolder(const QString& folder)
{
    setEventFolder([folder] { return folder; });
}

void AlarmMonitor::setEventFolder(std::function<QString()> folder)
{
    folderOf_ = std::move(folder);
}

void AlarmMonitor::onReading(const MeterReading& reading)
{
    const auto registers = ReadingNumbers::registersOfFrame(reading.frame.data(), reading.frame.size());
    // A negative line time counts as not given. The watch measures its delays between these times,
    // so the current one stands in.
    const qint64 timeUs = reading.lineTimeUs >= 0 ? reading.lineTimeUs : lineTimeNowUs();
    tell(watchOf(reading.deviceId).onReading(timeUs, ReadingNumbers::numbersOf(registers)));
}

void AlarmMonitor::onAnswerOverdue(int deviceId, qint64 lineTimeUs)
{
    Alarm::Watch& watch = watchOf(deviceId);
    // Without limits the request is not counted as unanswered, so no "no answer" can be raised
    // from it.
    if (!noAnswerWithoutLimits_ && watch.rules().empty()) {
        watch.onInterrupted();
        return;
    }
    tell(watch.onAnswerOverdue(lineTimeUs));
}

void AlarmMonitor::onInterrupted()
{
    for (auto& [id, watch] : watches_)
        watch.onInterrupted();
}

void AlarmMonitor::tell(const std::vector<Alarm::Event>& events)
{
    for (const Alarm::Event& event : events) {
        const QString folder = folderOf_ ? folderOf_() : QString();
        // A new folder closes the old file and forgets its failure. Within one folder a failure is
        // reported once and the file is then left alone.
        if (folder != folder_) {
            events_.stop();
            folder_ = folder;
            eventsFailed_ = false;
        }
        if (!folder_.isEmpty() && !eventsFailed_) {
            if (!events_.isRunning() && !events_.start(folder_)) {
                eventsFailed_ = true;
                emit eventLogFailed(events_.failure());
            }
            if (events_.isRunning()) {
                // The offset is that of the event's own moment, which matters for an event just
                // before the clocks change.
                const qint64 epochMs = lineTimeToEpochMs(event.timeUs);
                const int offset = QDateTime::fromMSecsSinceEpoch(epochMs).offsetFromUtc();
                events_.write(event, epochMs, offset);
                // Alarms are few: each waits for the file, like a log line.
                events_.waitUntilWritten(2);
                const QString failure = events_.failure();
                if (!failure.isEmpty()) {
                    eventsFailed_ = true;
                    emit eventLogFailed(failure);
                }
            }
        }
        emit alarm(event, AlarmTexts::text(event));
    }
}

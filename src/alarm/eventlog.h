#pragma once

#include "alarm/alarmrules.h"
#include "record/durablefile.h"

#include <QString>

#include <cstdint>
#include <string>

// The events file QRVL_PM2-events.csv in the log's folder: one line per
// alarm raised or cleared, added to what the file holds, written and synced
// as the measurement log's lines are (whole, by a thread of the file's own).
class EventLog {
public:
    static constexpr const char* FileName = "QRVL_PM2-events.csv";

    EventLog() = default;
    ~EventLog() { stop(); }

    // "time,meter,quantity,limit,value,event" and the line end.
    static std::string headerLine();
    // One line: time as the log writes it (epochMs, offsetSeconds east of UTC).
    static std::string line(const Alarm::Event& event, std::int64_t epochMs, int offsetSeconds);

    // Opens (or creates) the file in folder, creating the folder when needed;
    // false, with failure() set, when that cannot be done.
    bool start(const QString& folder);
    // Writes what waits, syncs and closes.
    void stop();
    bool isRunning() const { return file_.isOpen(); }
    // The wall-clock time is taken from the event's line time.
    void write(const Alarm::Event& event, std::int64_t epochMs, int offsetSeconds);
    // Waits for the lines handed over; true when none is waiting.
    bool waitUntilWritten(int timeoutMs);

    QString path() const { return path_; }
    std::uint64_t lineCount() const { return file_.progress().written; }
    // Why the file stopped (or could not start), in the current language; empty while it has not.
    QString failure();

private:
    DurableFile file_;
    QString path_;
    int error_ = 0;
    bool noFolder_ = false;
    bool tornEnd_ = false; // the file ends in a line cut short (a power cut)
};

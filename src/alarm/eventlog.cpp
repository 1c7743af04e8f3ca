/*
 * Appends alarm events to a CSV file. start() opens or creates it, write() formats a line and
 * hands it to file_, and stop() closes the file and keeps its error. failure() words the error of
 * the open file, or the kept one when no file is open; until start() has succeeded, write() drops
 * its events.
 */
#include "alarm/eventlog.h"

#include "record/csvline.h"
#include "record/measurementlog.h"
#include "record/readingnumbers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>

namespace {

constexpr std::string_view LineEnd = "\r\n";
// Alarms are rare; a disk that stops answering holds this many.
constexpr std::size_t QueueLines = 1000;

// The quantity as the log's header names it ("voltage (V)").
std::string quantityField(const Alarm::Event& event)
{
    if (event.kind == Alarm::Kind::NoAnswer)
        return "no answer";
    const int r = Alarm::registerOf(event.quantity);
    std::string field(ReadingNumbers::shortName(r));
    field.append(" (").append(ReadingNumbers::unitName(r)).append(")");
    return field;
}

// Tells by the last byte whether the file stops in the middle of a line. A missing, unreadable or
// empty file counts as whole, since there is nothing to finish.
bool endsInTornLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    file.seek(file.size() - 1);
    return file.read(1) != "\n";
}

} // namespace

std::string EventLog::headerLine()
{
    return std::string("time,meter,quantity,limit,value,event").append(LineEnd);
}

std::string EventLog::line(const Alarm::Event& event, std::int64_t epochMs, int offsetSeconds)
{
    std::string out;
    CsvLine::appendTime(out, CsvLine::localTimeOf(epochMs, offsetSeconds));
    out.push_back(',');
    out.append(std::to_string(event.deviceId));
    out.push_back(',');
    CsvLine::appendField(out, quantityField(event));
    out.push_back(',');
    // An event without an answer leaves limit and value empty but keeps their commas, so each line
    // has six fields. A low voltage alarm ends in ",<11.50,11.42,raised".
    if (event.kind != Alarm::Kind::NoAnswer) {
        out.push_back(event.kind == Alarm::Kind::Low ? '<' : '>');
        out.append(event.limitText());
    }
    out.push_back(',');
    if (event.kind != Alarm::Kind::NoAnswer)
        out.append(event.valueText());
    out.append(event.raised ? ",raised" : ",cleared");
    out.append(LineEnd);
    return out;
}

bool EventLog::start(const QString& folder)
{
    // Must come before the resets below: closing the earlier file can set error_, which would then
    // be reported against the new one.
    stop();
    error_ = 0;
    noFolder_ = false;
    const QString path = QDir(folder).filePath(QString::fromLatin1(FileName));
    // Captures folder and path by value, so the copy handed to file_ does not depend on the locals
    // of this call. It makes the folder each time it runs.
    const auto create = [folder, path] {
        DurableFile::Created file;
        if (!QDir().mkpath(folder)) {
            file.noFolder = true;
            file.error = ENOENT;
            return file;
        }
        return DurableFile::openForAppend(path);
    };
    // Looked at before the file is opened for appending, while its last byte is still the one the
    // earlier run left.
    tornEnd_ = endsInTornLine(path);
    const DurableFile::Created file = create();
    if (file.fd < 0) {
        noFolder_ = file.noFolder;
        error_ = file.error;
        return false;
    }
    if (!file_.open(file, headerLine(), create, QueueLines, std::chrono::milliseconds(MeasurementLog::SyncIntervalMs),
                    {})) {
        error_ = file_.error();
        return false;
    }
    path_ = file.path;
    return true;
}

void EventLog::stop()
{
    // Kept here because failure() reads file_ only while it is open.
    if (file_.isOpen() && !file_.close())
        error_ = file_.error();
}

void EventLog::write(const Alarm::Event& event, std::int64_t epochMs, int offsetSeconds)
{
    if (!file_.isOpen())
        return;
    std::string text = line(event, epochMs, offsetSeconds);
    // A line cut short by a power cut ends where the new one begins.
    if (tornEnd_) {
        // Goes into the same string as the event, so the break and the line are handed over
        // together. Clearing the flag limits it to the first line after start().
        text.insert(0, LineEnd);
        tornEnd_ = false;
    }
    file_.append(std::move(text));
}

bool EventLog::waitUntilWritten(int timeoutMs)
{
    return !file_.isOpen() || file_.waitUntilWritten(std::chrono::milliseconds(timeoutMs));
}

QString EventLog::failure()
{
    int error = error_;
    if (file_.isOpen()) {
        const DurableFile::Progress progress = file_.progress();
        // The current file's own error comes first; only without one does a successor that could
        // not be created count.
        error = progress.error != 0 ? progress.error : progress.failedSuccessor.error;
        if (progress.failedSuccessor.noFolder)
            return QCoreApplication::translate("EventLog", "无法创建报警记录文件夹");
    }
    if (error == 0)
        return {};
    if (noFolder_)
        return QCoreApplication::translate("EventLog", "无法创建报警记录文件夹");
    return QCoreApplication::translate("EventLog", "无法写入报警记录：%1").arg(MeasurementLog::reasonText(error));
}

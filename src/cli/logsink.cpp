/*
 * Implements the two places a log can go. FolderSink passes readings on to a MeasurementLog, while
 * FileSink builds the CSV lines itself and queues them in a DurableFile, which writes them on its
 * own thread. Callers use start(), then write() for each reading, then stop(). Write errors in a
 * FileSink surface later, when failed() looks at the file's progress, and the first reason found
 * is kept.
 */
#include "cli/logsink.h"

#include "link/linetime.h"
#include "record/csvline.h"
#include "record/readingnumbers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace {

// Keeps no error of its own: failed(), failure() and stop() all ask the log, whose empty failure
// text means success.
class FolderSink final : public LogSink {
public:
    FolderSink(const QString& folder, bool withDevice) : folder_(folder), withDevice_(withDevice) {}

    bool start() override { return log_.start(folder_, withDevice_); }
    void write(const MeterReading& reading) override { log_.writeTable(reading.bytes(), reading.lineTimeUs); }
    bool stop() override
    {
        // Stopped before the failure is looked at, so an error met while closing counts as well.
        log_.stop();
        return log_.failure().isEmpty();
    }
    bool failed() override { return !log_.failure().isEmpty(); }
    // Names the folder when the log has no file path to show, as when no file could be created.
    QString failure() const override { return QCoreApplication::translate("CliLog", "%1（%2）").arg(log_.failure(), log_.filePath().isEmpty() ? folder_ : log_.filePath()); }
    QString path() const override { return log_.filePath(); }
    std::uint64_t lines() override { return log_.lineCount(); }

private:
    QString folder_;
    bool withDevice_ = false;
    MeasurementLog log_;
};

// A descriptor of its own on path, emptied; or on stdout for "-".
DurableFile::Created openTarget(const QString& path)
{
    DurableFile::Created file;
    if (path == QLatin1String("-")) {
#ifdef Q_OS_WIN
        // A duplicate, so that closing the log's descriptor leaves the process's own stdout open.
        file.fd = _dup(1);
        file.path = QStringLiteral("-");
#else
        file.fd = ::dup(STDOUT_FILENO);
        // So that the check for a deleted file finds stdout where it was.
        file.path = QStringLiteral("/dev/stdout");
#endif
    } else {
#ifdef Q_OS_WIN
        // _O_TRUNC empties an existing file, _O_BINARY stops the runtime from turning line feeds
        // into CR LF, and _O_NOINHERIT keeps child processes from holding the file open.
        file.fd = _wopen(reinterpret_cast<const wchar_t*>(path.utf16()),
                         _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
        file.fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
#endif
        file.path = path;
    }
    // errno means something just after a failed call, so it is stored only then, for start() to
    // put into words.
    if (file.fd < 0)
        file.error = errno;
    return file;
}

// failure_ is the lasting state: once it is set, write() does nothing and later errors do not
// replace it.
class FileSink final : public LogSink {
public:
    FileSink(const QString& path, bool withDevice) : path_(path), withDevice_(withDevice) {}
    ~FileSink() override { file_.close(); }

    bool start() override
    {
        DurableFile::Created target = openTarget(path_);
        if (target.fd < 0) {
            failure_ = QCoreApplication::translate("CliLog", "无法创建 %1：%2").arg(path_, qt_error_string(target.error));
            return false;
        }
        // A file deleted while it is written is made again where it was.
        DurableFile::Successor successor;
        // Stdout gets no successor, as there is no file of that name to make again.
        if (path_ != QLatin1String("-"))
            successor = [path = path_] { return DurableFile::createNew(path); };
        // Zero point of the elapsed time in each line: a reading 2.5 s later is logged with
        // 2500000.
        originUs_ = lineTimeNowUs();
        if (!file_.open(target, CsvLine::headerLine(withDevice_), successor, MeasurementLog::QueueLines,
                        std::chrono::milliseconds(MeasurementLog::SyncIntervalMs), {})) {
            failure_ = QCoreApplication::translate("CliLog", "无法写入 %1：%2").arg(path_, qt_error_string(file_.error()));
            return false;
        }
        return true;
    }

    void write(const MeterReading& reading) override
    {
        // failed() polls the writer thread's progress here, so an error from an earlier line stops
        // the log at the next reading.
        if (!file_.isOpen() || failed())
            return;
        const auto registers = ReadingNumbers::registersOfFrame(reading.frame.data(), reading.frame.size());
        const QDateTime when = lineTimeToDateTime(reading.lineTimeUs);
        std::string line;
        line.reserve(512);
        // The UTC offset is that of the reading's own moment, so local times stay right across a
        // clock change. A device ID of -1 stands for lines without a device column.
        CsvLine::appendDataLine(line, CsvLine::localTimeOf(when.toMSecsSinceEpoch(), when.offsetFromUtc()),
                                reading.lineTimeUs - originUs_, ReadingNumbers::numbersOf(registers),
                                withDevice_ ? reading.deviceId : -1);
        // Counts lines queued, to be compared with those written or dropped.
        ++handedOver_;
        file_.append(std::move(line));
        // As the window's log: the table waits a moment for its line to reach
        // the operating system, and not again while the file is behind.
        if (behind_) {
            const DurableFile::Progress p = file_.progress();
            // Dropped lines count as dealt with, or the sink would stay behind for good after
            // losing one. With 10 handed over, 7 written and 1 dropped it is still behind; at 8
            // and 2 it has caught up, and the next write() waits again.
            behind_ = p.written + p.dropped < handedOver_;
        } else {
            behind_ = !file_.waitUntilWritten(std::chrono::microseconds(MeasurementLog::HandOverWaitUs));
        }
    }

    bool stop() override
    {
        // Reached when start() failed or after an earlier stop(); a repeated call gives the
        // earlier result.
        if (!file_.isOpen())
            return failure_.isEmpty();
        const bool closed = file_.close();
        // failed() comes after close(), so it sees errors from the last queued lines and sets the
        // more exact text itself. The text here covers a close that failed without such an error.
        if (failure_.isEmpty() && !failed() && !closed)
            failure_ = QCoreApplication::translate("CliLog", "无法写入 %1：%2").arg(path_, qt_error_string(file_.error()));
        return failure_.isEmpty();
    }

    bool failed() override
    {
        if (!failure_.isEmpty())
            return true;
        // A write error is reported ahead of a replacement file that could not be created. Its
        // message prefers the path in the progress, which can differ from the one asked for.
        const DurableFile::Progress p = file_.progress();
        if (p.error != 0)
            failure_ = QCoreApplication::translate("CliLog", "无法写入 %1：%2").arg(p.path.isEmpty() ? path_ : p.path, qt_error_string(p.error));
        else if (p.failedSuccessor.error != 0)
            failure_ = QCoreApplication::translate("CliLog", "无法创建 %1：%2").arg(path_, qt_error_string(p.failedSuccessor.error));
        return !failure_.isEmpty();
    }

    QString failure() const override { return failure_; }
    QString path() const override { return path_; }
    // Lines written so far, not those still queued.
    std::uint64_t lines() override { return file_.progress().written; }

private:
    QString path_;
    bool withDevice_ = false;
    DurableFile file_;
    QString failure_;
    qint64 originUs_ = 0;
    std::uint64_t handedOver_ = 0;
    bool behind_ = false;
};

} // namespace

std::unique_ptr<LogSink> LogSink::inFolder(const QString& folder, bool withDevice)
{
    return std::make_unique<FolderSink>(folder, withDevice);
}

std::unique_ptr<LogSink> LogSink::toFile(const QString& path, bool withDevice)
{
    return std::make_unique<FileSink>(path, withDevice);
}

#pragma once

#include "record/durablefile.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// The measurement log: one CSV file per start, one line per rendered table.
// A line is made on the caller's thread and written on the file's own thread,
// so a disk that stops answering never holds up reading or the window: lines
// wait for it, at most QueueLines of them, the newest kept. Lines reach the
// operating system before writeTable() returns while the disk answers within
// HandOverWaitUs, and the disk within about SyncIntervalMs. A file found deleted (its folder removed) is followed
// by a new one in the folder made again. A failure stops the log and says why
// (in the user's words), the file keeping every whole line it had.
class MeasurementLog final : public QObject {
    Q_OBJECT
public:
    // Well inside the 2 s a power cut may cost, with room for a busy disk.
    static constexpr int SyncIntervalMs = 1000;
    // About 90 s of the fastest reading (115 tables a second at 115200 baud),
    // a few megabytes.
    static constexpr std::size_t QueueLines = 10000;
    // A table waits this long for its line to reach the operating system, so
    // that a program killed after it loses none. A disk slower than that is
    // not waited for again until it has taken every line handed over.
    static constexpr int HandOverWaitUs = 2000;

    explicit MeasurementLog(QObject* parent = nullptr);
    ~MeasurementLog() override;

    // The documents folder plus QRVL_PM2.
    static QString defaultFolder();

    // Creates the folder when needed and a new file in it named after the local
    // time now, QRVL_PM2-YYYYMMDD-HHMMSS.csv, or -2, -3, ... within one second;
    // writes the header. False, with failure() set, when that cannot be done.
    // withDevice: several meters are read, and each line says whose it is
    // (a device column after elapsed_s); a log of one meter has none.
    bool start(const QString& folder, bool withDevice = false);
    bool hasDeviceColumn() const { return withDevice_; }
    // Writes the lines still waiting, syncs and closes the file. Nothing
    // happens when none is open.
    void stop();

    // Hands the line of one rendered table (the checked 89-byte frame and the
    // line time of its last byte) to the file's thread and waits for it as
    // above. Does nothing while stopped; on a failure the log stops and
    // failed() is raised, here or later.
    void writeTable(const QByteArray& frame, qint64 lineTimeUs);

    // Waits at most timeoutMs for every line handed over to be written, then
    // takes the news of the file's thread at once (the signals included)
    // instead of in the event loop; true when nothing is waiting.
    bool waitUntilWritten(int timeoutMs = 30000);

    bool isRunning() const { return file_.isOpen(); }
    // The file being written (after a deletion, the one that followed).
    QString filePath() const { return path_; }
    // Lines written to the operating system, each table once.
    std::uint64_t lineCount() const { return lines_; }
    // Lines dropped because the disk did not take them in time.
    std::uint64_t droppedLines() const { return dropped_; }
    // Lines handed over that the file's thread has not taken yet.
    std::size_t waitingLines() const { return file_.progress().waiting; }
    // The queue is full: the disk has not taken a line for a while.
    bool isStalled() const { return stalled_; }
    // The last file found deleted while it was written; empty when none was.
    QString deletedPath() const { return deletedPath_; }
    // Why the log stopped, in the current language; empty while it has not failed.
    QString failure() const;
    // Why a file operation failed (an errno), in the current language.
    static QString reasonText(int error);
    // Syncs of the open file so far.
    std::uint64_t syncCount() const { return file_.syncCount(); }

signals:
    void lineWritten(std::uint64_t lines);
    // isStalled(), droppedLines() or deletedPath() changed.
    void noticeChanged();
    // The log stopped by itself; reason is failure().
    void failed(const QString& reason);

private:
    // What failed, kept as facts so the reason can be worded in any language.
    enum class Failure { None, Folder, Open, Write };

    void takeProgress();
    // Takes the counts of the file's thread; the failure it met, or None.
    Failure absorb(const DurableFile::Progress& progress, int& error);
    void fail(Failure failure, int error);

    DurableFile file_;
    QString path_;
    QString deletedPath_;
    Failure failure_ = Failure::None;
    int failureError_ = 0;
    std::uint64_t lines_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t renewals_ = 0;
    bool stalled_ = false;
    std::uint64_t handedOver_ = 0;
    bool behind_ = false; // the disk took longer than HandOverWaitUs and has not caught up
    qint64 startUs_ = 0;
    bool withDevice_ = false;
    // Set while a call of takeProgress() is on its way to this thread.
    std::atomic<bool> posted_{false};
};

#pragma once

#include "record/durablefile.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <string>

// The measurement log: one CSV file per start, one line per rendered table.
// Lines reach the operating system as they are written and the disk within
// about SyncIntervalMs (the sync runs on the file's own thread, so a slow disk
// never holds up reading); a failure stops the log and says why (in the
// user's words), the file keeping every whole line it had.
class MeasurementLog final : public QObject {
    Q_OBJECT
public:
    // Well inside the 2 s a power cut may cost, with room for a busy event loop.
    static constexpr int SyncIntervalMs = 1000;

    explicit MeasurementLog(QObject* parent = nullptr);
    ~MeasurementLog() override;

    // The documents folder plus QRVL_PM2.
    static QString defaultFolder();

    // Creates the folder when needed and a new file in it named after the local
    // time now, QRVL_PM2-YYYYMMDD-HHMMSS.csv, or -2, -3, ... within one second;
    // writes the header. False, with failure() set, when that cannot be done.
    bool start(const QString& folder);
    // Syncs and closes the file. Nothing happens when none is open.
    void stop();

    // Appends the line of one rendered table (the checked 89-byte frame and the
    // line time of its last byte). Does nothing while stopped; on failure the
    // log stops and failed() is raised.
    void writeTable(const QByteArray& frame, qint64 lineTimeUs);

    bool isRunning() const { return file_.isOpen(); }
    QString filePath() const { return path_; }
    std::uint64_t lineCount() const { return lines_; }
    // Why the log stopped, in the current language; empty while it has not failed.
    QString failure() const;
    // Syncs of the open file so far.
    std::uint64_t syncCount() const { return file_.syncCount(); }

signals:
    void lineWritten(std::uint64_t lines);
    // The log stopped by itself; reason is failure().
    void failed(const QString& reason);

private:
    // What failed, kept as facts so the reason can be worded in any language.
    enum class Failure { None, Folder, Open, Write };

    void fail(int error);
    void onSyncTick();
    QString reasonText(int error) const;

    DurableFile file_;
    QString path_;
    Failure failure_ = Failure::None;
    int failureError_ = 0;
    std::uint64_t lines_ = 0;
    qint64 startUs_ = 0;
    std::int64_t syncedSize_ = 0; // the file's size when a sync was last asked for
    std::string line_;
    QTimer syncTimer_;
};

/*
 * Turns reply frames into CSV lines and hands them to a DurableFile, whose own thread does the
 * writing. That thread reports back by posting takeProgress(), which copies the file's progress
 * into the members here through absorb() and emits what changed. stop() uses absorb() too, but
 * emits nothing, so its caller reads the result. A failure closes the file and is kept until the
 * next start().
 */
#include "record/measurementlog.h"

#include "link/linetime.h"
#include "record/csvline.h"
#include "record/readingnumbers.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <chrono>
#include <cerrno>
#include <cstdio>

namespace {

constexpr qsizetype ReplyLength = 89;

// Enough for every start within one second that a person can click.
constexpr int MaxSameSecondFiles = 999;

QString fileStem(const QDateTime& now)
{
    // 14:03:05 on 2026-12-22 gives QRVL_PM2-20261222-140305; the zero padding makes the names sort
    // by time.
    const CsvLine::LocalTime t = CsvLine::localTimeOf(now.toMSecsSinceEpoch(), now.offsetFromUtc());
    char stem[40];
    std::snprintf(stem, sizeof stem, "QRVL_PM2-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return QString::fromLatin1(stem);
}

// A new file in folder, named after the local time now; on the file's thread
// too, for the file that follows a deleted one.
DurableFile::Created createLogFile(const QString& folder)
{
    DurableFile::Created file;
    if (!QDir().mkpath(folder)) {
        file.noFolder = true;
        // mkpath gives no errno, and absorb() recognises a failed successor by an error other than
        // 0, so one must be set.
        file.error = ENOENT;
        return file;
    }
    const QString stem = QDir(folder).filePath(fileStem(QDateTime::currentDateTime()));
    for (int n = 1; n <= MaxSameSecondFiles; ++n) {
        // "_" sorts after the "." of the second's first file, so a folder
        // listed by name lists the files of a second in the order they began.
        const QString candidate = n == 1 ? stem + QStringLiteral(".csv") : stem + QStringLiteral("_%1.csv").arg(n);
        file = DurableFile::createNew(candidate);
        // Only a name already taken leads to the next number; another error would most likely meet
        // the next name too.
        if (file.fd >= 0 || file.error != EEXIST)
            break;
    }
    return file;
}

} // namespace

MeasurementLog::MeasurementLog(QObject* parent)
    : QObject(parent)
{
}

MeasurementLog::~MeasurementLog()
{
    // Joins the file's thread, whose callback uses this object, before the members go.
    stop();
}

QString MeasurementLog::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/QRVL_PM2");
}

bool MeasurementLog::start(const QString& folder, bool withDevice)
{
    stop();
    withDevice_ = withDevice;
    failure_ = Failure::None;
    lines_ = 0;
    dropped_ = 0;
    renewals_ = 0;
    handedOver_ = 0;
    behind_ = false;
    stalled_ = false;
    path_.clear();
    deletedPath_.clear();

    const DurableFile::Created file = createLogFile(folder);
    if (file.fd < 0) {
        // The folder itself is in the label's tooltip.
        failure_ = file.noFolder ? Failure::Folder : Failure::Open;
        failureError_ = file.error;
        return false;
    }
    startUs_ = lineTimeNowUs();
    // Runs on the file's thread. posted_ keeps a single call in the event queue however many lines
    // are written meanwhile, and the queued connection runs it on this object's thread.
    const auto changed = [this] {
        if (!posted_.exchange(true))
            QMetaObject::invokeMethod(this, &MeasurementLog::takeProgress, Qt::QueuedConnection);
    };
    // folder is captured by value because the file's thread may need a successor long after
    // start() has returned. The successor is named after the time at which it is made.
    if (!file_.open(file, CsvLine::headerLine(withDevice), [folder] { return createLogFile(folder); }, QueueLines,
                    std::chrono::milliseconds(SyncIntervalMs), changed)) {
        failure_ = Failure::Write;
        failureError_ = file_.error();
        return false;
    }
    path_ = file.path;
    return true;
}

void MeasurementLog::stop()
{
    if (!file_.isOpen())
        return;
    const bool closed = file_.close();
    int error = 0;
    // Read after close(), which has joined the file's thread, so the count is final.
    const Failure met = absorb(file_.progress(), error);
    if (failure_ != Failure::None)
        return;
    if (met != Failure::None) {
        failure_ = met;
        failureError_ = error;
    } else if (!closed) {
        // No line failed here: it was the last sync or the close that did.
        failure_ = Failure::Write;
        failureError_ = file_.error();
    }
}

void MeasurementLog::writeTable(const QByteArray& frame, qint64 lineTimeUs)
{
    // Only a whole reply is a table; anything else would log zeros.
    if (!file_.isOpen() || frame.size() != ReplyLength)
        return;
    const auto registers = ReadingNumbers::registersOfFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                                            static_cast<std::size_t>(frame.size()));
    const QDateTime when = lineTimeToDateTime(lineTimeUs);
    const CsvLine::LocalTime time = CsvLine::localTimeOf(when.toMSecsSinceEpoch(), when.offsetFromUtc());
    std::string line;
    line.reserve(512);
    // The byte goes through uint8_t because char may be signed: 0xC8 would become -56 and be taken
    // for no device, instead of 200.
    CsvLine::appendDataLine(line, time, lineTimeUs - startUs_, ReadingNumbers::numbersOf(registers),
                            withDevice_ ? static_cast<std::uint8_t>(frame[0]) : -1);
    ++handedOver_;
    if (file_.append(std::move(line))) {
        ++dropped_;
        stalled_ = true;
        emit noticeChanged();
    }
    // Once a wait has run out, later tables skip it, so a slow disk does not hold up the caller
    // again at each table. absorb() clears behind_ when the file has caught up.
    if (behind_)
        return;
    // The news of this line is taken here, not posted.
    posted_ = true;
    if (!file_.waitUntilWritten(std::chrono::microseconds(HandOverWaitUs)))
        behind_ = true;
    // Needed after a timeout too: posted_ stays true until this call clears it, and until then the
    // file's thread posts nothing.
    takeProgress();
}

bool MeasurementLog::waitUntilWritten(int timeoutMs)
{
    if (!file_.isOpen())
        return true;
    const bool written = file_.waitUntilWritten(std::chrono::milliseconds(timeoutMs));
    behind_ = !written;
    takeProgress();
    return written;
}

void MeasurementLog::takeProgress()
{
    // Cleared first: news after the look below posts another call.
    posted_ = false;
    // A posted call may arrive after the file was closed; stop() has taken the final progress by
    // then.
    if (!file_.isOpen())
        return;
    // The old values are kept to tell what changed: if lines_ goes from 10 to 13, one signal
    // carries 13.
    const std::uint64_t lines = lines_;
    const QString deleted = deletedPath_;
    const bool stalled = stalled_;
    int error = 0;
    const Failure met = absorb(file_.progress(), error);
    if (lines_ != lines)
        emit lineWritten(lines_);
    if (deletedPath_ != deleted || stalled_ != stalled)
        emit noticeChanged();
    if (met != Failure::None)
        fail(met, error);
}

MeasurementLog::Failure MeasurementLog::absorb(const DurableFile::Progress& progress, int& error)
{
    // Progress holds totals since the file was opened, so they are assigned and not added.
    lines_ = progress.written;
    if (progress.renewals != renewals_) {
        renewals_ = progress.renewals;
        path_ = progress.path;
        deletedPath_ = progress.deletedPath;
    }
    if (stalled_ && progress.waiting == 0)
        stalled_ = false;
    // Dropped lines count as dealt with. With 50 handed over, 45 written and 3 dropped, 2 are
    // still due; at 47 written the file has caught up.
    if (behind_ && progress.written + progress.dropped >= handedOver_)
        behind_ = false;
    if (progress.error != 0) {
        error = progress.error;
        return Failure::Write;
    }
    if (progress.failedSuccessor.error != 0) {
        error = progress.failedSuccessor.error;
        return progress.failedSuccessor.noFolder ? Failure::Folder : Failure::Open;
    }
    return Failure::None;
}

void MeasurementLog::fail(Failure failure, int error)
{
    failure_ = failure;
    failureError_ = error;
    // The reason is stored already, so the result of closing is not looked at. Closing comes
    // before the signal, so receivers find the log stopped.
    file_.close();
    emit failed(this->failure());
}

QString MeasurementLog::failure() const
{
    // The text is put together at each call, so it follows the current language; an empty one
    // means no failure.
    switch (failure_) {
    case Failure::None:
        break;
    case Failure::Folder:
        return tr("无法创建记录文件夹");
    case Failure::Open:
        return tr("无法打开记录文件：%1").arg(reasonText(failureError_));
    case Failure::Write:
        return tr("无法写入记录文件：%1").arg(reasonText(failureError_));
    }
    return {};
}

QString MeasurementLog::reasonText(int error)
{
    switch (error) {
    case ENOSPC:
        return tr("磁盘已满");
    case EFBIG:
        return tr("文件超过大小限制");
    case EACCES:
    case EPERM:
        return tr("没有权限");
    case EROFS:
        return tr("只读文件系统");
    case EMFILE:
    case ENFILE:
        return tr("打开的文件过多");
    // createLogFile() ends with this error when the last number, 999, is taken as well.
    case EEXIST:
        return tr("同名文件过多");
    case EIO:
        return tr("输入输出错误");
    default:
        return tr("错误 %1").arg(error);
    }
}

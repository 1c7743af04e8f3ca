#include "record/measurementlog.h"

#include "record/csvline.h"
#include "record/readingnumbers.h"
#include "link/linetime.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>

namespace {

constexpr qsizetype ReplyLength = 89;

// Enough for every start within one second that a person can click.
constexpr int MaxSameSecondFiles = 999;

QString fileStem(const QDateTime& now)
{
    const CsvLine::LocalTime t = CsvLine::localTimeOf(now.toMSecsSinceEpoch(), now.offsetFromUtc());
    char stem[40];
    std::snprintf(stem, sizeof stem, "QRVL_PM2-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return QString::fromLatin1(stem);
}

} // namespace

MeasurementLog::MeasurementLog(QObject* parent)
    : QObject(parent)
{
    syncTimer_.setInterval(SyncIntervalMs);
    connect(&syncTimer_, &QTimer::timeout, this, &MeasurementLog::onSyncTick);
}

MeasurementLog::~MeasurementLog()
{
    stop();
}

QString MeasurementLog::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/QRVL_PM2");
}

bool MeasurementLog::start(const QString& folder)
{
    stop();
    failure_ = Failure::None;
    lines_ = 0;
    path_.clear();

    if (!QDir().mkpath(folder)) {
        // The folder itself is in the label's tooltip.
        failure_ = Failure::Folder;
        return false;
    }
    const QString stem = QDir(folder).filePath(fileStem(QDateTime::currentDateTime()));
    for (int n = 1; n <= MaxSameSecondFiles; ++n) {
        const QString candidate = n == 1 ? stem + QStringLiteral(".csv") : stem + QStringLiteral("-%1.csv").arg(n);
        if (file_.createNew(candidate)) {
            path_ = candidate;
            break;
        }
        if (file_.error() != EEXIST)
            break;
    }
    if (!file_.isOpen()) {
        failure_ = Failure::Open;
        failureError_ = file_.error();
        return false;
    }

    startUs_ = lineTimeNowUs();
    const std::string header = CsvLine::headerLine();
    if (!file_.append(header.data(), header.size()) || !file_.sync()) {
        failure_ = Failure::Write;
        failureError_ = file_.error();
        file_.close();
        return false;
    }
    line_.reserve(512);
    syncedSize_ = file_.size();
    syncTimer_.start();
    return true;
}

void MeasurementLog::stop()
{
    syncTimer_.stop();
    if (file_.isOpen() && !file_.close() && failure_ == Failure::None) {
        failure_ = Failure::Write;
        failureError_ = file_.error();
    }
}

void MeasurementLog::writeTable(const QByteArray& frame, qint64 lineTimeUs)
{
    // Only a whole reply is a table; anything else would log zeros.
    if (!file_.isOpen() || frame.size() != ReplyLength)
        return;
    if (const int failed = file_.takeBackgroundError()) {
        fail(failed);
        return;
    }
    const auto registers = ReadingNumbers::registersOfFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                                            static_cast<std::size_t>(frame.size()));
    const QDateTime when = lineTimeToDateTime(lineTimeUs);
    const CsvLine::LocalTime time = CsvLine::localTimeOf(when.toMSecsSinceEpoch(), when.offsetFromUtc());
    line_.clear();
    CsvLine::appendDataLine(line_, time, lineTimeUs - startUs_, ReadingNumbers::numbersOf(registers));
    if (!file_.append(line_.data(), line_.size())) {
        fail(file_.error());
        return;
    }
    ++lines_;
    emit lineWritten(lines_);
}

// Every line written since the last tick goes to the disk before the next one.
void MeasurementLog::onSyncTick()
{
    if (!file_.isOpen())
        return;
    if (const int failed = file_.takeBackgroundError()) {
        fail(failed);
        return;
    }
    if (file_.size() != syncedSize_) {
        syncedSize_ = file_.size();
        file_.syncInBackground();
    }
}

void MeasurementLog::fail(int error)
{
    failure_ = Failure::Write;
    failureError_ = error;
    syncTimer_.stop();
    file_.close();
    emit failed(failure());
}

QString MeasurementLog::failure() const
{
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

QString MeasurementLog::reasonText(int error) const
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
    case EEXIST:
        return tr("同名文件过多");
    case EIO:
        return tr("输入输出错误");
    default:
        return tr("错误 %1").arg(error);
    }
}

/*
 * Puts a tick box and a file label on the tool strip and drives a MeasurementLog from them.
 * Ticking starts the log and un-ticking stops it. The log's signals come back to showSoon, which
 * limits how often the label is redrawn, or to onFailed, which un-ticks the box. Path, count and
 * failure are kept by the log and read from it for display, so the texts can be rebuilt when the
 * language changes.
 */
#include "record/logcontrols.h"

#include "record/measurementlog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QSettings>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace {

// The strip is shared by many controls: the file name gives way first, from
// its left (the constant prefix), so the time and the count stay in sight.
// The full text is the tooltip's and the accessible name's.
class FileLabel final : public QToolButton {
public:
    using QToolButton::QToolButton;

    // Both size hints depend on the text, so the layout is told. The name is elided here as well,
    // because a text that leaves the size as it was brings no resize event.
    void setFullText(const QString& name, const QString& tail)
    {
        name_ = name;
        tail_ = tail;
        updateGeometry();
        elide();
    }
    QSize sizeHint() const override { return widthFor(name_ + tail_); }
    QSize minimumSizeHint() const override { return widthFor(QStringLiteral("…") + tail_); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QToolButton::resizeEvent(event);
        elide();
    }

private:
    // Only the height comes from the base class: its width would follow the text now on the
    // button, which may be elided already, and the label could not grow back.
    QSize widthFor(const QString& text) const
    {
        const QSize full = QToolButton::sizeHint();
        return {fontMetrics().horizontalAdvance(text) + padding(), full.height()};
    }
    int padding() const { return 12; }
    void elide()
    {
        // With a width of 200 and a tail of 80, the name gets 200 - 12 - 80 = 108; when the tail
        // alone is too wide, the room is negative and counts as 0.
        const int room = width() - padding() - fontMetrics().horizontalAdvance(tail_);
        setText(fontMetrics().elidedText(name_, Qt::ElideLeft, std::max(room, 0)) + tail_);
    }

    QString name_;
    QString tail_;
};

const char* const FolderSetting = "logFolder";
constexpr int ShowIntervalMs = 250;

} // namespace

LogControls::LogControls(QSettings& settings, QBoxLayout* layout, QWidget* window)
    : QObject(window)
    , settings_(settings)
    , log_(new MeasurementLog(this))
{
    QWidget* strip = layout->parentWidget();
    check = new QCheckBox(strip);
    check->setObjectName(QStringLiteral("记录数据"));
    layout->addWidget(check);

    label = new FileLabel(strip);
    label->setObjectName(QStringLiteral("logFileLabel"));
    label->setAutoRaise(true);
    label->setToolButtonStyle(Qt::ToolButtonTextOnly);
    label->setFocusPolicy(Qt::StrongFocus);
    // It gives way when the strip is short of room (its minimum is the count).
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(label);
    retranslate();

    connect(check, &QCheckBox::toggled, this, &LogControls::onToggled);
    connect(label, &QToolButton::clicked, this, &LogControls::openFolder);
    showTimer_.setSingleShot(true);
    connect(&showTimer_, &QTimer::timeout, this, [this] { showLines(log_->lineCount()); });
    connect(log_, &MeasurementLog::lineWritten, this, &LogControls::showSoon);
    connect(log_, &MeasurementLog::noticeChanged, this, &LogControls::showSoon);
    connect(log_, &MeasurementLog::failed, this, &LogControls::onFailed);
    window->installEventFilter(this);
}

LogControls::~LogControls() = default;

QString LogControls::folder() const
{
    // QSettings reads an unquoted comma in an INI value as a list separator; a value that is not a
    // string gives the default folder, as a blank one does.
    const QVariant value = settings_.value(QLatin1String(FolderSetting));
    const QString text = value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
    return text.isEmpty() ? MeasurementLog::defaultFolder() : text;
}

void LogControls::onTableRendered(const QByteArray& frame, qint64 lineTimeUs)
{
    log_->writeTable(frame, lineTimeUs);
}

bool LogControls::eventFilter(QObject* watched, QEvent* event)
{
    // Un-ticking runs onToggled, which closes the file before the window handles the event; the
    // event itself is passed on.
    if (event->type() == QEvent::Close && check->isChecked())
        check->setChecked(false);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

void LogControls::retranslate()
{
    check->setText(tr("记录数据"));
    check->setAccessibleName(check->text());
    if (!log_->failure().isEmpty())
        onFailed(log_->failure());
    else if (log_->filePath().isEmpty())
        setLabel(QString(), tr("未记录"), QDir::toNativeSeparators(folder()));
    else
        showLines(log_->lineCount());
}

void LogControls::onToggled(bool on)
{
    if (!on) {
        // stop() emits no signal, so a failure met while closing, or else the final count, is
        // fetched here.
        log_->stop();
        if (!log_->failure().isEmpty())
            onFailed(log_->failure());
        else if (!log_->filePath().isEmpty())
            showLines(log_->lineCount());
        return;
    }
    // An unset severalMeters counts as one meter. It is asked at the start, so the columns stay
    // the same for the whole log.
    if (!log_->start(folder(), severalMeters && severalMeters())) {
        onFailed(log_->failure());
        return;
    }
    showLines(0);
}

void LogControls::onFailed(const QString& reason)
{
    // A pending display would replace the reason with the line count.
    showTimer_.stop();
    {
        // Without the blocker, un-ticking would run onToggled and bring a second call of this
        // method.
        const QSignalBlocker blocker(check);
        check->setChecked(false);
    }
    // start() clears the path, so a log that could not begin names the folder, and a later failure
    // names the file.
    const QString where = log_->filePath().isEmpty() ? folder() : log_->filePath();
    setLabel(QString(), reason, QDir::toNativeSeparators(where) + QLatin1Char('\n') + reason);
}

void LogControls::showSoon()
{
    if (showTimer_.isActive())
        return;
    // If the last display was 100 ms ago, the timer waits the other 150 ms. Lines that come
    // meanwhile share that one display, as the count is read when it fires.
    if (!sinceShown_.isValid() || sinceShown_.elapsed() >= ShowIntervalMs)
        showLines(log_->lineCount());
    else
        showTimer_.start(int(ShowIntervalMs - sinceShown_.elapsed()));
}

void LogControls::showLines(std::uint64_t lines)
{
    showTimer_.stop();
    sinceShown_.start();
    const QString path = log_->filePath();
    const QString name = QFileInfo(path).fileName();
    QString tail = tr("：%1 行").arg(lines);
    QString toolTip = QDir::toNativeSeparators(path);
    // While the disk does not take lines, that is what matters; the count
    // shows what reached the file.
    if (log_->isStalled())
        tail = tr("：磁盘无响应，已丢弃最早的 %1 行").arg(log_->droppedLines());
    else if (log_->droppedLines() > 0)
        tail += tr("，磁盘无响应时丢弃了 %1 行").arg(log_->droppedLines());
    if (!log_->deletedPath().isEmpty()) {
        tail += tr("（原文件已被删除，接着记在此文件）");
        toolTip += QLatin1Char('\n')
                   + tr("原文件已被删除：%1").arg(QDir::toNativeSeparators(log_->deletedPath()));
    }
    setLabel(name, tail, toolTip);
}

void LogControls::setLabel(const QString& name, const QString& tail, const QString& toolTip)
{
    // The cast relies on the constructor having made label a FileLabel; the public pointer must
    // not be set to another kind of button.
    static_cast<FileLabel*>(label)->setFullText(name, tail);
    label->setAccessibleName(name + tail);
    label->setToolTip(toolTip);
}

void LogControls::openFolder()
{
    // The log's own path wins over the setting, which may have changed since the log began.
    const QString path = log_->filePath();
    const QString dir = path.isEmpty() ? folder() : QFileInfo(path).absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

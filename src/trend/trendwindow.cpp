#include "trend/trendwindow.h"

#include "backup/backuptexts.h"
#include "backup/filesave.h"
#include "trend/trendreading.h"
#include "trend/trendstrip.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The name is kept as an untranslated key; tr() looks it up again at each language change, so the
// table itself never goes stale.
struct ChannelLook {
    const char* name;
    int unitRegister;
    QColor colour;
};

// Names, and the register whose unit each strip shows, in channel order.
const ChannelLook Looks[TrendChannelCount] = {
    {QT_TRANSLATE_NOOP("TrendWindow", "电压"), 3, QColor(0x1f, 0x5f, 0xbf)},
    {QT_TRANSLATE_NOOP("TrendWindow", "电流"), 4, QColor(0xc0, 0x30, 0x30)},
    {QT_TRANSLATE_NOOP("TrendWindow", "功率"), 6, QColor(0x2a, 0x8a, 0x3a)},
    {QT_TRANSLATE_NOOP("TrendWindow", "温度"), 5, QColor(0xd0, 0x7a, 0x10)},
};

// Indexed by the TrendSpan value, which is also the button's id in the group: index 3 is
// EightHours. A new span needs its text at the same position.
const char* const SpanTexts[TrendSpanCount] = {
    QT_TRANSLATE_NOOP("TrendWindow", "1分钟"),  QT_TRANSLATE_NOOP("TrendWindow", "10分钟"),
    QT_TRANSLATE_NOOP("TrendWindow", "1小时"),  QT_TRANSLATE_NOOP("TrendWindow", "8小时"),
    QT_TRANSLATE_NOOP("TrendWindow", "24小时"), QT_TRANSLATE_NOOP("TrendWindow", "全部"),
};

} // namespace

TrendWindow::TrendWindow(const TrendHistory& history, const std::array<int, TrendChannelCount>& decimals,
                         std::function<QString()> imageFolder, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , history_(history)
    , decimals_(decimals)
    , imageFolder_(std::move(imageFolder))
    , nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
    , hoveredMs_(std::nan(""))
{
    setObjectName(QStringLiteral("trendWindow"));
    resize(900, 680);

    auto* top = new QHBoxLayout;
    meterChooser = new QComboBox(this);
    meterChooser->setObjectName(QStringLiteral("仪表选择"));
    meterChooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    meterChooser->hide();
    connect(meterChooser, &QComboBox::activated, this,
            [this](int index) { emit meterChosen(meterChooser->itemData(index).toInt()); });
    top->addWidget(meterChooser);
    spanLabel_ = new QLabel(this);
    spanLabel_->setObjectName(QStringLiteral("时间范围"));
    top->addWidget(spanLabel_);
    // No button group: Tab would reach only its checked button. setSpan
    // keeps one checked.
    for (int s = 0; s < TrendSpanCount; ++s) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromUtf8(SpanTexts[s]));
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, s] { setSpan(static_cast<TrendSpan>(s)); });
        spanButtons[static_cast<std::size_t>(s)] = button;
        top->addWidget(button);
    }
    spanButtons[static_cast<std::size_t>(view_.span())]->setChecked(true);
    top->addStretch(1);
    pauseButton = new QPushButton(this);
    pauseButton->setObjectName(QStringLiteral("暂停"));
    connect(pauseButton, &QPushButton::clicked, this, &TrendWindow::togglePause);
    top->addWidget(pauseButton);
    saveButton = new QPushButton(this);
    saveButton->setObjectName(QStringLiteral("保存图片"));
    connect(saveButton, &QPushButton::clicked, this, &TrendWindow::askWhereToSave);
    top->addWidget(saveButton);

    charts = new QWidget(this);
    charts->setObjectName(QStringLiteral("trendCharts"));
    auto* stack = new QVBoxLayout(charts);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (int c = 0; c < TrendChannelCount; ++c) {
        const ChannelLook& look = Looks[c];
        auto* strip = new TrendStrip(QString::fromUtf8(look.name), tr(look.name),
                                     QString::fromStdString(trendTableUnit(look.unitRegister)), look.colour,
                                     c == TrendChannelCount - 1, charts);
        strips[static_cast<std::size_t>(c)] = strip;
        stack->addWidget(strip, 1);
        connect(strip, &TrendStrip::hovered, this, &TrendWindow::showReadingsAt);
    }

    hoverLabel = new QLabel(this);
    hoverLabel->setObjectName(QStringLiteral("hoverReadings"));
    saveNoteLabel = new QLabel(this);
    saveNoteLabel->setObjectName(QStringLiteral("saveNote"));
    saveNoteLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    saveNoteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hoverLabel, 1);
    bottom->addWidget(saveNoteLabel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(charts, 1);
    layout->addLayout(bottom);

    // Armed for what can change next (a new sample, the clock), never
    // repeating: with nothing coming the window does not wake.
    redrawTimer_.setSingleShot(true);
    connect(&redrawTimer_, &QTimer::timeout, this, &TrendWindow::redraw);
    retranslate();
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::retranslate()
{
    setWindowTitle(tr("趋势图"));
    setAccessibleName(windowTitle());
    meterChooser->setAccessibleName(tr("仪表选择"));
    for (int i = 0; i < meterChooser->count(); ++i)
        meterChooser->setItemText(i, tr("设备 %1").arg(meterChooser->itemData(i).toInt()));
    spanLabel_->setText(tr("时间范围"));
    for (int s = 0; s < TrendSpanCount; ++s) {
        QPushButton* button = spanButtons[static_cast<std::size_t>(s)];
        button->setText(tr(SpanTexts[s]));
        button->setAccessibleName(button->text());
    }
    setPauseCaption();
    saveButton->setText(tr("保存图片"));
    saveButton->setAccessibleName(saveButton->text());
    hoverLabel->setAccessibleName(tr("光标处读数"));
    saveNoteLabel->setAccessibleName(tr("保存结果"));
    for (int c = 0; c < TrendChannelCount; ++c)
        strips[static_cast<std::size_t>(c)]->retranslate(tr(Looks[c].name));
    if (saveDialog) {
        saveDialog->setWindowTitle(tr("保存图片"));
        saveDialog->setNameFilter(tr("PNG 图片 (*.png)"));
    }
    if (saveNote_)
        saveNoteLabel->setText(saveNote_());
    showReadingsAt(hoveredMs_);
}

void TrendWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The operator sees the window anew: its axis at the clock's time,
        // not where it stood still.
        stale_ = true;
        wakeWithin(0);
    }
    // Back from minimised: nothing was drawn or armed meanwhile.
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) {
        stale_ = true;
        redraw();
    }
}

void TrendWindow::setPauseCaption()
{
    pauseButton->setText(view_.paused() ? tr("继续") : tr("暂停"));
    pauseButton->setAccessibleName(pauseButton->text());
}

void TrendWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    stale_ = true;
    redraw();
}

void TrendWindow::hideEvent(QHideEvent* event)
{
    // Closed or minimised: nothing of the window runs until it shows again.
    redrawTimer_.stop();
    QWidget::hideEvent(event);
}

void TrendWindow::setMeters(const std::vector<int>& deviceIds, int shown)
{
    const QSignalBlocker quiet(meterChooser);
    meterChooser->clear();
    for (const int id : deviceIds)
        meterChooser->addItem(tr("设备 %1").arg(id), id);
    meterChooser->setCurrentIndex(meterChooser->findData(shown));
    meterChooser->setVisible(deviceIds.size() > 1);
}

void TrendWindow::historyReplaced()
{
    stale_ = true;
    redraw();
    showReadingsAt(hoveredMs_);
}

void TrendWindow::setSpan(TrendSpan span)
{
    view_.setSpan(span);
    for (int s = 0; s < TrendSpanCount; ++s)
        spanButtons[static_cast<std::size_t>(s)]->setChecked(s == static_cast<int>(span));
    stale_ = true;
    redraw();
}

void TrendWindow::togglePause()
{
    if (view_.paused())
        view_.resume();
    else
        view_.pause(nowMs_());
    setPauseCaption();
    stale_ = true;
    redraw();
}

void TrendWindow::historyChanged()
{
    wakeWithin(RedrawIntervalMs);
}

void TrendWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The strips take their new size from the layout later: draw for their
    // new columns then, and an axis that stood still at the clock's time.
    stale_ = true;
    wakeWithin(0);
}

void TrendWindow::wakeWithin(std::int64_t ms)
{
    if (!isVisible() || isMinimized())
        return;
    const int due = int(std::clamp<std::int64_t>(ms, 0, 24 * 3600 * 1000));
    if (!redrawTimer_.isActive() || redrawTimer_.remainingTime() > due)
        redrawTimer_.start(due);
}

void TrendWindow::wakeForTheClock(const TrendRange& now)
{
    // Paused, the range holds until "继续". With nothing in view but the time
    // axis, the axis stands still until there is something to show: moving it
    // alone would cost as much as the rest of an idle window.
    if (view_.paused() || drawnEmpty_)
        return;
    const std::int64_t ms = drawnRange_.startMs + ClockShiftMs - now.startMs;
    // Columns and the rounding of the range make it come a little late at
    // most; the next look finds whether it came.
    wakeWithin(std::max<std::int64_t>(ms, RedrawIntervalMs));
}

void TrendWindow::redraw()
{
    if (!isVisible() || isMinimized())
        return;
    drawIfChanged();
    // Whatever woke it is drawn now: only the clock is still to come.
    redrawTimer_.stop();
    wakeForTheClock(view_.range(nowMs_(), history_, strips[0]->plotColumns()));
}

void TrendWindow::drawIfChanged()
{
    const int columns = strips[0]->plotColumns();
    const TrendRange range = view_.range(nowMs_(), history_, columns);
    const bool news = stale_ || history_.version() != drawnVersion_ || decimals_ != drawnDecimals_
                      || range.columns != drawnRange_.columns || range.columnMs != drawnRange_.columnMs;
    if (!news) {
        // Only the clock moved the view. With nothing in view but the time
        // axis it stays where it was drawn; else it slides once a second, not
        // at every pixel column.
        if (drawnEmpty_ || range == drawnRange_)
            return;
        if (range.startMs - drawnRange_.startMs < ClockShiftMs && range.startMs > drawnRange_.startMs)
            return;
    }
    const TrendReduction reduction = reduceTrend(history_, range);
    for (int c = 0; c < TrendChannelCount; ++c) {
        const auto n = static_cast<std::size_t>(c);
        strips[n]->draw(reduction.points[n], reduction.gaps, reduction.stats[n], decimals_[n], range);
    }
    // One left edge for all, so the time axes stay aligned. A new width
    // changes the columns, and the next redraw reduces again for them.
    int left = TrendStrip::PlotLeft;
    for (const TrendStrip* strip : strips)
        left = std::max(left, strip->labelRoom());
    for (TrendStrip* strip : strips)
        strip->setPlotLeft(left);
    drawnRange_ = range;
    drawnEmpty_ = reduction.gaps.empty()
                  && std::all_of(reduction.points.begin(), reduction.points.end(), [](const auto& p) { return p.empty(); });
    drawnVersion_ = history_.version();
    drawnDecimals_ = decimals_;
    stale_ = false;
    ++redraws_;
}

void TrendWindow::showReadingsAt(double timeMs)
{
    hoveredMs_ = timeMs;
    for (TrendStrip* strip : strips)
        strip->showCursor(timeMs);
    if (std::isnan(timeMs) || history_.empty()) {
        hoverLabel->clear();
        return;
    }
    const double columnMs = double(drawnRange_.columnMs);
    const std::uint64_t n = trendSampleNear(history_, std::llround(timeMs), std::llround(3 * columnMs));
    // To the nearest second, as shown.
    const std::int64_t shownMs = std::llround(timeMs / 1000) * 1000;
    QString text = QDateTime::fromMSecsSinceEpoch(shownMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (n == history_.end()) {
        hoverLabel->setText(text + QStringLiteral("  ") + tr("无数据"));
        return;
    }
    const TrendSample& sample = history_.at(n);
    text = QDateTime::fromMSecsSinceEpoch(sample.timeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (int c = 0; c < TrendChannelCount; ++c) {
        const auto i = static_cast<std::size_t>(c);
        text += QStringLiteral("  ") + strips[i]->name() + QLatin1Char(' ')
                + strips[i]->valueText(sample.values[i], decimals_[i]);
    }
    hoverLabel->setText(text);
}

void TrendWindow::askWhereToSave()
{
    if (!saveDialog) {
        saveDialog = new QFileDialog(this, tr("保存图片"));
        saveDialog->setObjectName(QStringLiteral("saveImageDialog"));
        saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        saveDialog->setNameFilter(tr("PNG 图片 (*.png)"));
        saveDialog->setDefaultSuffix(QStringLiteral("png"));
        connect(saveDialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
            const bool saved = saveImage(file);
            const QString shown = QDir::toNativeSeparators(file);
            // The cause is worded anew with the rest on a language change.
            saveNote_ = [saved, shown, error = saveError_, system = saveErrorText_] {
                if (saved)
                    return tr("图片已保存：%1").arg(shown);
                const QString cause = BackupTexts::failureText(error, system);
                return cause.isEmpty() ? tr("无法保存图片：%1").arg(shown) : tr("无法保存图片：%1（%2）").arg(shown, cause);
            };
            saveNoteLabel->setText(saveNote_());
            saveNoteLabel->setStyleSheet(saved ? QString() : QStringLiteral("color: #c00000"));
        });
    }
    const QString folder = imageFolder();
    QDir().mkpath(folder);
    saveDialog->setDirectory(folder);
    saveDialog->selectFile(tr("趋势图") + QDateTime::currentDateTime().toString(QStringLiteral("_yyyyMMdd_HHmmss"))
                           + QStringLiteral(".png"));
    // Not open(): a window-modal dialog would block the main window too (the
    // trend window's parent), and reading must stay at the operator's hand.
    saveDialog->show();
    saveDialog->raise();
    saveDialog->activateWindow();
}

bool TrendWindow::saveImage(const QString& fileName)
{
    // The picture shows the clock's time, also when the axis stood still.
    stale_ = true;
    redraw();
    saveError_ = 0;
    saveErrorText_.clear();
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !charts->grab().save(&buffer, "PNG"))
        return false;
    // As the settings file is saved, so that the note can say why it failed.
    return FileSave::save(fileName, png, saveError_, saveErrorText_);
}

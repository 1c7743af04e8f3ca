/*
 * Turns each table into a sample of its meter's history and tells the trend window, while there is
 * one, what has changed. onRequestSent() notes which meter was asked, so that a later
 * onAnswerMissed() can mark the gap in the right history. A change of meter, from the main window
 * or from the trend window itself, goes through showMeter(), and tellWindow() then passes on the
 * list of meters.
 */
#include "trend/trendcontrols.h"

#include "modules/featuremodule.h"
#include "link/linetime.h"
#include "record/readingnumbers.h"
#include "trend/trendreading.h"
#include "trend/trendwindowmodule.h"

#include <QBoxLayout>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

TrendControls::TrendControls(std::function<QString()> imageFolder, QBoxLayout* layout, QWidget* window)
    : QObject(window)
    , imageFolder_(std::move(imageFolder))
    , mainWindow_(window)
{
    button = new QPushButton(tr("趋势图"), layout->parentWidget());
    // The object name stays the same in every language; only the caption is translated.
    button->setObjectName(QStringLiteral("趋势图"));
    button->setAccessibleName(button->text());
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, &TrendControls::openWindow);
}

TrendControls::~TrendControls()
{
    // The window draws from the history held here: it goes first.
    delete trendWindow_;
}

void TrendControls::onTableRendered(int deviceId, const QByteArray& frame, qint64 lineTimeUs)
{
    const auto registers = ReadingNumbers::registersOfFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                                            static_cast<std::size_t>(frame.size()));
    const TrendReading reading = trendReadingOf(ReadingNumbers::numbersOf(registers));
    // Counted before the append, to notice below that this sample began a new history.
    const std::size_t meters = book_.meters().size();
    book_.append(deviceId, lineTimeToEpochMs(lineTimeUs), reading.values);
    if (trendWindow_)
        module_->historyChanged(trendWindow_);
    meterDecimals_[deviceId] = reading.decimals;
    // append() may just have made this the shown meter, so the comparison must follow it.
    if (deviceId == book_.shownMeter())
        decimals_ = reading.decimals;
    if (book_.meters().size() != meters)
        tellWindow(false);
}

// Read as unsigned, so that a first byte of 0xC8 gives meter 200 and not a negative number.
void TrendControls::onRequestSent(const QByteArray& bytes)
{
    // A text command has no address; its missed answer breaks no meter's readings.
    askedMeter_ = bytes.isEmpty() ? 0 : std::uint8_t(bytes.front());
}

void TrendControls::onAnswerMissed()
{
    book_.markGap(askedMeter_);
    if (trendWindow_)
        module_->historyChanged(trendWindow_);
}

void TrendControls::onReadingsInterrupted()
{
    book_.markGapAll();
    if (trendWindow_)
        module_->historyChanged(trendWindow_);
}

void TrendControls::setSelectedMeter(int deviceId)
{
    showMeter(deviceId);
}

void TrendControls::showMeter(int deviceId)
{
    if (deviceId <= 0 || deviceId == book_.shownMeter())
        return;
    book_.show(deviceId);
    const auto it = meterDecimals_.find(deviceId);
    // A meter without a reading yet has 0 decimals in each channel.
    decimals_ = it == meterDecimals_.end() ? std::array<int, TrendChannelCount>{} : it->second;
    tellWindow(true);
}

void TrendControls::tellWindow(bool replaced)
{
    if (!trendWindow_)
        return;
    std::vector<int> meters = book_.meters();
    const int shown = book_.shownMeter();
    // The shown meter may have no samples and so be missing from the book's list; it is added at
    // its sorted place.
    if (std::find(meters.begin(), meters.end(), shown) == meters.end())
        meters.insert(std::upper_bound(meters.begin(), meters.end(), shown), shown);
    // The list stays empty until two meters have samples: with samples of meter 1 only and meter 2
    // shown, none is passed.
    module_->setMeters(trendWindow_, book_.meters().size() > 1 ? meters : std::vector<int>{}, shown);
    if (replaced)
        module_->historyReplaced(trendWindow_);
}

void TrendControls::retranslate()
{
    button->setText(tr("趋势图"));
    button->setAccessibleName(button->text());
}

void TrendControls::openWindow()
{
    // After a failed load module_ is still null, so the next click tries again.
    if (!module_) {
        QString error;
        QObject* root = FeatureModule::load(QString::fromLatin1(TrendWindowModuleName), TrendWindowModule_iid, &error);
        module_ = qobject_cast<TrendWindowModule*>(root);
        if (!module_) {
            auto* box = new QMessageBox(QMessageBox::Warning, tr("趋势图"),
                                        tr("趋势图无法打开：它的模块未能载入。"), QMessageBox::Ok, mainWindow_);
            box->setObjectName(QStringLiteral("趋势图模块"));
            box->setInformativeText(error);
            box->setAttribute(Qt::WA_DeleteOnClose);
            // open() does not wait for an answer, so readings go on arriving while the message
            // stands.
            box->open();
            return;
        }
    }
    // The QPointer turns null when the window is deleted, and a new one is then made.
    if (!trendWindow_) {
        trendWindow_ = module_->createWindow(book_.shown(), decimals_, imageFolder_,
                                             [this](int deviceId) { showMeter(deviceId); }, mainWindow_);
        tellWindow(false);
    }
    trendWindow_->show();
    trendWindow_->raise();
    trendWindow_->activateWindow();
}

QWidget* TrendControls::window() const
{
    return trendWindow_;
}

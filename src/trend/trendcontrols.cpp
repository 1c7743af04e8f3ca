#include "trend/trendcontrols.h"

#include "link/linetime.h"
#include "record/readingnumbers.h"
#include "trend/trendreading.h"
#include "trend/trendwindow.h"

#include <QBoxLayout>
#include <QPushButton>

TrendControls::TrendControls(std::function<QString()> imageFolder, QBoxLayout* layout, QWidget* window)
    : QObject(window)
    , imageFolder_(std::move(imageFolder))
    , mainWindow_(window)
{
    button = new QPushButton(tr("趋势图"), layout->parentWidget());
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

void TrendControls::onTableRendered(const QByteArray& frame, qint64 lineTimeUs)
{
    const auto registers = ReadingNumbers::registersOfFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                                            static_cast<std::size_t>(frame.size()));
    const TrendReading reading = trendReadingOf(ReadingNumbers::numbersOf(registers));
    decimals_ = reading.decimals;
    history_.append(lineTimeToEpochMs(lineTimeUs), reading.values);
}

void TrendControls::onReadingsInterrupted()
{
    history_.markGap();
}

void TrendControls::retranslate()
{
    button->setText(tr("趋势图"));
    button->setAccessibleName(button->text());
}

void TrendControls::openWindow()
{
    if (!trendWindow_)
        trendWindow_ = new TrendWindow(history_, decimals_, imageFolder_, mainWindow_);
    trendWindow_->show();
    trendWindow_->raise();
    trendWindow_->activateWindow();
}

TrendWindow* TrendControls::window() const
{
    return trendWindow_;
}

/*
 * Ties the meter list, poller, grid model and overview window together. Refresh ticks or the read
 * button start the poller, and the end of each round decides whether it goes on. Changes to the
 * list pass through listChanged(), which saves them and brings poller and model into line. Name
 * edits in the grid are only saved, as they do not alter what is polled.
 */
#include "multimeter/multimetercontrols.h"

#include "multimeter/metergridmodel.h"
#include "multimeter/multimeterwindow.h"
#include "session/poller.h"
#include "settings/settingsstore.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {

// The ages in the grid move on this often while the window shows.
constexpr int AgeEveryMs = 1000;

} // namespace

MultiMeterControls::MultiMeterControls(LineSession& session, SettingsStore& store, QBoxLayout* layout, QWidget* window)
    : QObject(window)
    , store_(store)
    , parentWindow_(window)
    , poller_(std::make_unique<Poller>(session))
{
    // The list is loaded first, as the poller takes its IDs from it and the model refers to both.
    // The member order in the class matters likewise: the model is destroyed before the poller and
    // the list.
    list_.load(store_);
    poller_->setDeviceIds(list_.deviceIds());
    model_ = std::make_unique<MeterGridModel>(list_, *poller_);
    model_->onNamesChanged = [this] { list_.save(store_); };
    connect(poller_.get(), &Poller::meterChanged, model_.get(), &MeterGridModel::meterChanged);
    connect(poller_.get(), &Poller::roundFinished, this, &MultiMeterControls::onRoundFinished);
    connect(&ages_, &QTimer::timeout, model_.get(), &MeterGridModel::refreshAll);

    button = new QToolButton(window);
    button->setObjectName(QStringLiteral("multiMeterButton"));
    button->setIcon(window->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout->addWidget(button);
    connect(button, &QToolButton::clicked, this, &MultiMeterControls::openWindow);
    retranslate();
}

MultiMeterControls::~MultiMeterControls()
{
    // The window's view uses model_, which goes when the members are destroyed, so the window must
    // go first. If its parent has already deleted it, the QPointer is null and this does nothing.
    delete window_;
}

void MultiMeterControls::retranslate()
{
    button->setText(tr("多表"));
    button->setToolTip(tr("多表总览"));
    button->setAccessibleName(tr("多表总览"));
}

void MultiMeterControls::tick(int periodMs)
{
    // A tick during a single round turns it into continuous reading.
    singleRound_ = false;
    poller_->setPeriodMs(periodMs);
    if (!poller_->isRunning())
        poller_->start();
}

bool MultiMeterControls::readRound()
{
    if (!active())
        return false;
    // If rounds are already running, they serve the request, and they must not be cut to a single
    // one.
    if (!poller_->isRunning()) {
        singleRound_ = true;
        poller_->start();
    }
    return true;
}

void MultiMeterControls::onRoundFinished()
{
    // Stopping here rather than when the timer is switched off lets the round under way reach
    // every meter. Without a period function reading also ends after one round.
    if (singleRound_ || !period_ || period_() <= 0) {
        singleRound_ = false;
        poller_->stop();
    }
}

void MultiMeterControls::setSelected(int deviceId)
{
    poller_->setSelected(deviceId);
}

void MultiMeterControls::setEditing(bool on)
{
    // Repeated calls with the same value are dropped, so hold() and release() stay paired.
    if (on == editing_)
        return;
    editing_ = on;
    if (on)
        poller_->hold();
    else
        poller_->release();
}

bool MultiMeterControls::shows(int deviceId) const
{
    return !active() || deviceId == poller_->selected();
}

const MeterReading* MultiMeterControls::latest(int deviceId) const
{
    const PolledMeter* meter = poller_->meter(deviceId);
    // Points into the poller's own record, so use it at once and do not keep it.
    return meter && meter->last ? &*meter->last : nullptr;
}

bool MultiMeterControls::add(int deviceId)
{
    if (!list_.add(deviceId))
        return false;
    listChanged();
    return true;
}

void MultiMeterControls::remove(int deviceId)
{
    if (list_.remove(deviceId))
        listChanged();
}

void MultiMeterControls::listChanged()
{
    // The poller gets the new IDs before the grid asks it about the new rows. When the last meter
    // is gone, polling ends at once.
    list_.save(store_);
    poller_->setDeviceIds(list_.deviceIds());
    model_->reset();
    if (!active())
        poller_->stop();
}

MultiMeterWindow* MultiMeterControls::window() const
{
    return window_;
}

void MultiMeterControls::openWindow()
{
    // Built on first use and then shown again. finds is looked up at each call, so it may be set
    // or replaced after the window exists.
    if (!window_) {
        window_ = new MultiMeterWindow(*model_, parentWindow_);
        window_->finds = [this] { return finds ? finds() : std::vector<int>{}; };
        connect(window_, &MultiMeterWindow::addRequested, this, [this](int id) {
            if (!add(id) && window_)
                window_->note->setText(MultiMeterWindow::tr("设备ID %1 已在列表中").arg(id));
            else if (window_)
                window_->note->clear();
        });
        connect(window_, &MultiMeterWindow::removeRequested, this, &MultiMeterControls::remove);
        connect(window_, &MultiMeterWindow::meterClicked, this, &MultiMeterControls::meterChosen);
    }
    ages_.start(AgeEveryMs);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

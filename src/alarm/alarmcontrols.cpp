/*
 * Joins the alarm watch on a line to the window. Session readings reach the monitor, and each
 * event it reports becomes a desktop notification and two change signals. Limits live in the
 * settings: the monitor loads them when it first meets a device ID, and the dialog's OK stores new
 * ones and hands them to the monitor at once. The note texts are not kept but built on demand from
 * the alarms raised at that moment, so listeners fetch them again after a signal.
 */
#include "alarm/alarmcontrols.h"

#include "alarm/alarmdialog.h"
#include "alarm/alarmnotifier.h"
#include "alarm/alarmsettings.h"
#include "alarm/alarmtexts.h"
#include "session/linesession.h"

#include <QSettings>
#include <QStringList>
#include <QStyle>
#include <QToolButton>

AlarmControls::AlarmControls(QSettings& settings, LineSession& session, std::function<QString()> folder,
                             std::function<int()> selected, QWidget* window)
    : QObject(window)
    , settings_(settings)
    , selected_(std::move(selected))
    , window_(window)
    , notifier_(new AlarmNotifier(window))
{
    button_ = new QToolButton(window);
    button_->setObjectName(QStringLiteral("alarmSettingsButton"));
    button_->setIcon(window->style()->standardIcon(QStyle::SP_MessageBoxWarning));
    button_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(button_, &QToolButton::clicked, this, &AlarmControls::openDialog);
    // Asked only for a device ID that has no watch yet; later edits reach the monitor through
    // setRules.
    monitor_.setRulesSource([this](int deviceId) { return AlarmSettings::load(settings_, deviceId); });
    // The lamp already says a meter is silent; a meter without limits is not watched.
    monitor_.setNoAnswerWithoutLimits(false);
    monitor_.setEventFolder(std::move(folder));
    monitor_.attach(session);
    connect(&monitor_, &AlarmMonitor::alarm, this, &AlarmControls::onAlarm);
    retranslate();
}

AlarmControls::~AlarmControls() = default;

void AlarmControls::retranslate()
{
    button_->setText(tr("报警设置…"));
    button_->setToolTip(button_->text());
    button_->setAccessibleName(button_->text());
    emit noteChanged();
    for (int deviceId : monitor_.devices())
        emit alarmsChanged(deviceId);
}

QString AlarmControls::noteText() const
{
    const std::vector<int> devices = monitor_.devices();
    QStringList parts;
    for (int deviceId : devices) {
        // The count is of watched meters, not of those in alarm: with two on the line and one in
        // alarm, its ID is still named.
        const QString text = activeText(deviceId);
        // Several meters on the line: say whose it is.
        if (!text.isEmpty())
            parts << (devices.size() > 1 ? AlarmTexts::ofMeter(deviceId, text) : text);
    }
    return parts.join(tr("；"));
}

QString AlarmControls::activeText(int deviceId) const
{
    QStringList parts;
    for (const Alarm::Event& event : monitor_.active(deviceId))
        parts << AlarmTexts::text(event);
    return parts.join(tr("；"));
}

void AlarmControls::openDialog()
{
    // The pointer turns null once a closed dialog is deleted, so the next click builds a new one.
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    const int deviceId = selected_();
    dialog_ = new AlarmDialog(deviceId, AlarmSettings::load(settings_, deviceId),
                              [this, deviceId](const Alarm::Rules& rules) {
                                  // setRules can clear alarms whose limit changed, and their
                                  // events arrive in onAlarm before it returns.
                                  AlarmSettings::store(settings_, deviceId, rules);
                                  settings_.sync();
                                  monitor_.setRules(deviceId, rules);
                              },
                              window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->show();
}

void AlarmControls::onAlarm(const Alarm::Event& event, const QString& text)
{
    // The watch has already changed its state here, so slots that call noteText() read the new
    // one.
    notifier_->notify(event.raised ? tr("报警") : tr("报警解除"), text, event.raised);
    emit noteChanged();
    emit alarmsChanged(event.deviceId);
}

#pragma once

#include "alarm/alarmdialog.h"
#include "alarm/alarmmonitor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolButton>

#include <functional>

class AlarmNotifier;
class LineSession;
class QSettings;
class QWidget;

// The alarms in the window: the tool-strip button "报警设置…" (an icon, the
// strip being full, with the caption as its text, tooltip and name) and its dialog
// for the limits of the meter the window reads (kept in the settings per
// device ID), the watch on the session's readings, a desktop notification
// for each alarm raised or cleared, and the text of those raised for the
// status note.
class AlarmControls final : public QObject {
    Q_OBJECT
public:
    // folder: where the events file goes (the log's folder); selected: the
    // device ID the window shows, whose limits the dialog edits.
    AlarmControls(QSettings& settings, LineSession& session, std::function<QString()> folder,
                  std::function<int()> selected, QWidget* window);
    ~AlarmControls() override;

    QToolButton* button() const { return button_; }
    AlarmMonitor& monitor() { return monitor_; }
    AlarmNotifier& notifier() const { return *notifier_; }
    AlarmDialog* dialog() const { return dialog_; }

    // The alarms raised now in the current language, "；" between them;
    // empty when none is.
    QString noteText() const;
    // The alarms of one meter raised now, "；" between them; empty when none is.
    QString activeText(int deviceId) const;
    void retranslate();
    void openDialog();

signals:
    void noteChanged();
    // What activeText(deviceId) says changed (or its language did).
    void alarmsChanged(int deviceId);

private:
    void onAlarm(const Alarm::Event& event, const QString& text);

    QSettings& settings_;
    std::function<int()> selected_;
    QWidget* window_;
    QToolButton* button_ = nullptr;
    AlarmMonitor monitor_;
    AlarmNotifier* notifier_ = nullptr;
    QPointer<AlarmDialog> dialog_;
};

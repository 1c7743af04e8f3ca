#pragma once

#include "multimeter/meterlist.h"
#include "session/meterreading.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class LineSession;
class MeterGridModel;
class MultiMeterWindow;
class Poller;
class QBoxLayout;
class QToolButton;
class QWidget;
class SettingsStore;

// The tool strip's "多表" and what it stands for: the list of meters on the
// line, the poller that reads them in turn while reading is on, and the
// overview window. With no meter listed the line is read as before, one
// device at a time.
class MultiMeterControls final : public QObject {
    Q_OBJECT
public:
    MultiMeterControls(LineSession& session, SettingsStore& store, QBoxLayout* layout, QWidget* window);
    ~MultiMeterControls() override;

    // Meters are listed: reading goes to the poller.
    bool active() const { return !list_.isEmpty(); }
    // Each tick of the refresh timer: rounds go on at its period.
    void tick(int periodMs);
    // The read button: one round of every meter; false when none is listed.
    bool readRound();
    // The refresh timer's period now; rounds stop at the end of one once it is 0.
    void setPeriodCheck(std::function<int()> period) { period_ = std::move(period); }

    // The meter of the main window's device-ID list.
    void setSelected(int deviceId);
    // A cell is being edited: no round's request goes out until it is
    // committed, as a read would end the edit's hold on the reply assembly
    // and its write would never be made.
    void setEditing(bool on);
    // Whether a table of this device is the one the main window shows.
    bool shows(int deviceId) const;
    // The latest table of a listed meter, from the poll; null before one.
    const MeterReading* latest(int deviceId) const;
    // More than one meter is listed: the log says whose each line is.
    bool several() const { return list_.entries().size() > 1; }

    bool add(int deviceId);
    void remove(int deviceId);
    void openWindow();

    // The device IDs the finder found.
    std::function<std::vector<int>()> finds;

    Poller& poller() const { return *poller_; }
    // The grid's model; setAlarmText() marks a meter's row.
    MeterGridModel& gridModel() const { return *model_; }
    MeterList& list() { return list_; }
    MultiMeterWindow* window() const;
    // An icon, the strip being full, with the caption as its text and tooltip.
    QToolButton* button = nullptr;

    // The button's caption in the current language (the main window's
    // language change calls it before it fits the strip's buttons).
    void retranslate();

signals:
    // A row of the overview was clicked.
    void meterChosen(int deviceId);

private:
    void listChanged();
    void onRoundFinished();

    SettingsStore& store_;
    QWidget* parentWindow_;
    MeterList list_;
    std::unique_ptr<Poller> poller_;
    std::unique_ptr<MeterGridModel> model_;
    QPointer<MultiMeterWindow> window_;
    std::function<int()> period_;
    bool singleRound_ = false;
    bool editing_ = false;
    QTimer ages_;
};

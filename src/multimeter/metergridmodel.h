#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <functional>

class MeterList;
class Poller;

// The overview's grid: a row per listed meter with its latest numbers (as the
// log writes them, with units), its state, the age of its table and, in a
// tooltip, its counters. Another feature can mark a meter's row with an alarm
// text: the state column shows it and the row turns red until it is cleared.
class MeterGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Id, Name, Voltage, Current, Power, Temperature, Remaining, Percentage, State, Age, ColumnCount };

    // Ages are counted on the poller's clock.
    MeterGridModel(MeterList& list, const Poller& poller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // An empty text clears the mark.
    void setAlarmText(int deviceId, const QString& text);
    QString alarmText(int deviceId) const { return alarms_.value(deviceId); }

    int deviceIdAt(int row) const;
    int rowOf(int deviceId) const;
    // The state column's text, in the current language.
    QString stateText(int deviceId) const;

    // The list changed (added, removed): rows again.
    void reset();
    // What the poller knows of the meter changed.
    void meterChanged(int deviceId);
    // The ages move on; the language changed.
    void refreshAll();

    // Called when a name was edited (to remember it).
    std::function<void()> onNamesChanged;

private:
    MeterList& list_;
    const Poller& poller_;
    QHash<int, QString> alarms_;
};

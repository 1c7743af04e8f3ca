#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QWidget;

// What the window tells the operator beyond the lamp's colour: the lamp's
// tooltip (the fault now, or that the line is well with the time of the last
// table and the last fault with its time) and the short note in the tool strip
// (a table that is out of date, an edit that was not written).
class StatusNotes {
    Q_DECLARE_TR_FUNCTIONS(StatusNotes)
public:
    StatusNotes(QWidget& lamp, QLabel& note);

    // A fault that holds now; it stays the last fault after recovery. The text
    // is made again in the current language on each change.
    void fault(std::function<QString()> text);
    // A table was rendered: the line is well again.
    // atMs: milliseconds since the epoch; the clock it names is made only
    // when a text shows it (the time zone costs a system call per lookup).
    void tableShown(qint64 atMs);
    void setDiscarded(std::uint64_t count);
    // Each told once per run, kept below whatever else the tooltip says; the
    // text is made again in the current language on each change.
    void addSettingsProblem(std::function<QString()> text);

    void setStale(bool stale);
    bool isStale() const { return stale_; }
    // Why the last edit was not written as typed, made again in the current
    // language on each change; none clears it.
    void setEditNote(std::function<QString()> text);
    // The alarms raised now, first in the note, made again in the current
    // language on each change; none clears it.
    void setAlarmNote(std::function<QString()> text);

    QDateTime lastTable() const
    {
        return lastTableMs_ < 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(lastTableMs_);
    }

    // Sets the tooltip and the note again in the current language.
    void retranslate();

private:
    void updateLamp();
    void updateNote();

    QWidget& lamp_;
    QLabel& note_;
    std::function<QString()> fault_;
    QDateTime faultAt_;
    bool faultCurrent_ = false;
    qint64 lastTableMs_ = -1;
    qint64 lastTableSecond_ = -1;
    std::uint64_t discarded_ = 0;
    std::vector<std::function<QString()>> settingsProblems_;
    bool stale_ = false;
    std::function<QString()> editNote_;
    std::function<QString()> alarmNote_;
};

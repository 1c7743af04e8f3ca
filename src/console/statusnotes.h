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
// table and the last fault with its time) and the status line at the bottom of
// the window. The status line shows the newest note that still holds, whole,
// with the time it was said: a fault of the line as it changes, a table out of
// date, an edit that was not written as typed, and what other features say.
// Errors are red.
class StatusNotes {
    Q_DECLARE_TR_FUNCTIONS(StatusNotes)
public:
    StatusNotes(QWidget& lamp, QLabel& note);

    // A fault that holds now; it stays the last fault after recovery. The text
    // is made again in the current language on each change.
    // brief is what the status line says of it; without one, the first line of text.
    void fault(std::function<QString()> text, std::function<QString()> brief = {});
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
    // language on each change; none clears it. It clears with the next table
    // after the reads it is to outlive (the read-back of a write it speaks of).
    void setEditNote(std::function<QString()> text, int outlivesTables = 0);
    // The alarms raised now, made again in the current language on each
    // change; while it holds it is what the status line shows, before any
    // newer note. None (or an empty text) clears it.
    void setAlarmNote(std::function<QString()> text);

    // A note of source in the status line, the newest; an empty text clears
    // that source's note.
    void say(const QString& source, std::function<QString()> text, bool error = false);
    void clear(const QString& source);
    // The note of source that holds now, if any, in the current language.
    QString noteOf(const QString& source) const;
    // Where the time of the note shown goes, beside it.
    void setTimeLabel(QLabel* time) { time_ = time; }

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
    std::function<QString()> alarmNote_;
    QDateTime alarmAt_;
    // The status line's text of the fault now, to say only a change.
    QString faultSaid_;
    struct Note {
        QString source;
        std::function<QString()> text;
        QDateTime at;
        bool error = false;
    };
    // Oldest first, one per source.
    std::vector<Note> notes_;
    int editOutlives_ = 0;
    QLabel* time_ = nullptr;
};

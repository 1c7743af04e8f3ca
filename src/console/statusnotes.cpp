#include "console/statusnotes.h"

#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace {

const QString FaultSource = QStringLiteral("fault");
const QString StaleSource = QStringLiteral("stale");
const QString EditSource = QStringLiteral("edit");

QString clock(const QDateTime& at)
{
    return at.toString(QStringLiteral("HH:mm:ss"));
}

QString firstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

StatusNotes::StatusNotes(QWidget& lamp, QLabel& note)
    : lamp_(lamp)
    , note_(note)
{
}

void StatusNotes::fault(std::function<QString()> text, std::function<QString()> brief)
{
    fault_ = std::move(text);
    faultAt_ = QDateTime::currentDateTime();
    faultCurrent_ = true;
    updateLamp();
    // A fault said again while it holds (every tick without an answer) is no news.
    auto line = brief ? std::move(brief) : [fault = fault_] { return firstLine(fault()); };
    const QString said = line();
    if (said != faultSaid_ || noteOf(FaultSource).isEmpty()) {
        faultSaid_ = said;
        say(FaultSource, std::move(line), true);
    }
}

void StatusNotes::tableShown(qint64 atMs)
{
    lastTableMs_ = atMs;
    // Once a second is enough for the time the tooltip gives; a fault ends at once.
    const qint64 second = atMs >= 0 ? atMs / 1000 : -((-atMs + 999) / 1000);
    if (faultCurrent_ || second != lastTableSecond_) {
        faultCurrent_ = false;
        lastTableSecond_ = second;
        updateLamp();
    }
    // The line is well: what was said of its fault, of an old table and of an
    // edit (once its read-back is in) holds no more.
    bool changed = false;
    const auto drop = [&](const QString& source) {
        const auto it = std::find_if(notes_.begin(), notes_.end(), [&](const Note& n) { return n.source == source; });
        if (it != notes_.end()) {
            notes_.erase(it);
            changed = true;
        }
    };
    drop(FaultSource);
    faultSaid_.clear();
    if (stale_) {
        stale_ = false;
        drop(StaleSource);
    }
    if (editOutlives_ > 0)
        --editOutlives_;
    else
        drop(EditSource);
    if (changed)
        updateNote();
}

void StatusNotes::setDiscarded(std::uint64_t count)
{
    discarded_ = count;
    updateLamp();
}

void StatusNotes::addSettingsProblem(std::function<QString()> text)
{
    if (!text)
        return;
    const QString said = text();
    for (const auto& problem : settingsProblems_)
        if (problem() == said)
            return;
    settingsProblems_.push_back(text);
    updateLamp();
    say(QStringLiteral("settings"), std::move(text), true);
}

void StatusNotes::setStale(bool stale)
{
    if (stale == stale_)
        return;
    stale_ = stale;
    if (stale)
        say(StaleSource, [] { return tr("数据已过时"); }, true);
    else
        clear(StaleSource);
}

void StatusNotes::setEditNote(std::function<QString()> text, int outlivesTables)
{
    editOutlives_ = text ? outlivesTables : 0;
    say(EditSource, std::move(text), true);
}

void StatusNotes::say(const QString& source, std::function<QString()> text, bool error)
{
    const auto it = std::find_if(notes_.begin(), notes_.end(), [&](const Note& n) { return n.source == source; });
    if (it == notes_.end() && !text)
        return;
    if (it != notes_.end())
        notes_.erase(it);
    if (text)
        notes_.push_back({source, std::move(text), QDateTime::currentDateTime(), error});
    updateNote();
}

void StatusNotes::clear(const QString& source)
{
    say(source, nullptr);
}

QString StatusNotes::noteOf(const QString& source) const
{
    for (const Note& n : notes_)
        if (n.source == source)
            return n.text();
    return {};
}

void StatusNotes::setAlarmNote(std::function<QString()> text)
{
    const bool raised = text && !text().isEmpty();
    if (raised && !(alarmNote_ && !alarmNote_().isEmpty()))
        alarmAt_ = QDateTime::currentDateTime();
    alarmNote_ = std::move(text);
    updateNote();
}

void StatusNotes::updateLamp()
{
    QStringList lines;
    if (faultCurrent_) {
        lines << tr("故障（%1）：%2").arg(clock(faultAt_), fault_());
    } else {
        if (lastTableMs_ >= 0)
            lines << tr("正常，上一帧数据 %1").arg(clock(lastTable()));
        if (fault_)
            lines << tr("最近故障（%1）：%2").arg(clock(faultAt_), fault_());
    }
    if (discarded_ > 0)
        lines << tr("已丢弃 %1 帧").arg(discarded_);
    for (const auto& problem : settingsProblems_)
        lines << problem();
    lamp_.setToolTip(lines.join(QLatin1Char('\n')));
    // Assistive tools read the same, and are told when it changes.
    lamp_.setAccessibleDescription(lamp_.toolTip());
}

void StatusNotes::retranslate()
{
    updateLamp();
    updateNote();
}

void StatusNotes::updateNote()
{
    // A raised alarm comes first while it holds; then the newest note.
    const QString alarm = alarmNote_ ? alarmNote_() : QString();
    if (notes_.empty() && alarm.isEmpty()) {
        note_.clear();
        note_.setToolTip(QString());
        note_.setAccessibleName(tr("状态提示"));
        if (time_) {
            time_->clear();
            time_->hide();
        }
        return;
    }
    QString text = alarm;
    QDateTime at = alarmAt_;
    bool error = true;
    QString toolTip = alarm;
    if (alarm.isEmpty()) {
        const Note& newest = notes_.back();
        text = newest.text();
        at = newest.at;
        error = newest.error;
        toolTip = newest.source == StaleSource ? (lastTableMs_ >= 0 ? tr("上一帧数据：%1").arg(clock(lastTable())) : QString())
                                               : QStringLiteral("%1  %2").arg(clock(at), text);
    }
    note_.setText(firstLine(text));
    if (time_) {
        time_->setText(clock(at));
        time_->show();
    }
    QPalette palette;
    if (error)
        palette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    note_.setPalette(palette);
    note_.setToolTip(toolTip);
    note_.setAccessibleName(note_.text());
}

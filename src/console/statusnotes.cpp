#include "console/statusnotes.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace {

QString clock(const QDateTime& at)
{
    return at.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

StatusNotes::StatusNotes(QWidget& lamp, QLabel& note)
    : lamp_(lamp)
    , note_(note)
{
}

void StatusNotes::fault(std::function<QString()> text)
{
    fault_ = std::move(text);
    faultAt_ = QDateTime::currentDateTime();
    faultCurrent_ = true;
    updateLamp();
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
    if (stale_) {
        stale_ = false;
        updateNote();
    } else if (!note_.toolTip().isEmpty()) {
        updateNote();
    }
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
    settingsProblems_.push_back(std::move(text));
    updateLamp();
}

void StatusNotes::setStale(bool stale)
{
    if (stale == stale_)
        return;
    stale_ = stale;
    updateNote();
}

void StatusNotes::setEditNote(std::function<QString()> text)
{
    if (!text && !editNote_)
        return;
    editNote_ = std::move(text);
    updateNote();
}

void StatusNotes::setAlarmNote(std::function<QString()> text)
{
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
    QStringList parts;
    if (alarmNote_ && !alarmNote_().isEmpty())
        parts << alarmNote_();
    if (stale_)
        parts << tr("数据已过时");
    if (editNote_)
        parts << editNote_();
    note_.setText(parts.join(QStringLiteral("  ")));
    QStringList tips;
    if (alarmNote_ && !alarmNote_().isEmpty())
        tips << alarmNote_();
    if (stale_ && lastTableMs_ >= 0)
        tips << tr("上一帧数据：%1").arg(clock(lastTable()));
    note_.setToolTip(tips.join(QLatin1Char('\n')));
    note_.setAccessibleName(parts.isEmpty() ? tr("状态提示") : note_.text());
    // An empty note takes no room from the strip.
    note_.setVisible(!parts.isEmpty());
}

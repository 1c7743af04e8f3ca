#include "console/rowfit.h"

#include "console/sentencecheckbox.h"

#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// The most space kept between two controls that must move apart; before a
// label less, as its text starts with the glyph's own spacing.
constexpr int MostClearance = 4;
constexpr int MostClearanceBeforeLabel = 1;

int labelTextWidth(const QLabel* label)
{
    const QMargins margins = label->contentsMargins();
    return label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() + std::max(label->indent(), 0) + margins.left() + margins.right();
}

} // namespace

void RowFit::add(QWidget* control)
{
    places_.push_back({control, control->geometry()});
}

int RowFit::neededWidth(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return labelTextWidth(label);
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QSize text(button->fontMetrics().horizontalAdvance(button->text()), button->fontMetrics().height());
        return button->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, button).width();
    }
    return 0;
}

void RowFit::apply()
{
    // Where the previous control's text or frame ends, now and as placed.
    int previousEnd = -1;
    int previousPlacedEnd = -1;
    bool previousIsLabel = false;
    for (const Place& place : places_) {
        QWidget* control = place.control;
        if (!control)
            continue;
        int left = place.rect.left();
        if (previousEnd >= 0) {
            // A label's text advance already ends in the glyph's own spacing.
            const int most = qobject_cast<QLabel*>(control) ? MostClearanceBeforeLabel : MostClearance;
            const int clearance = previousIsLabel ? 0 : std::clamp(left - previousPlacedEnd, 0, most);
            left = std::max(left, previousEnd + clearance);
        }
        auto* sentence = qobject_cast<SentenceCheckBox*>(control);
        int width = place.rect.width();
        control->setGeometry(left, place.rect.top(), width, place.rect.height());
        const int needed = sentence ? sentence->arrange() : neededWidth(control);
        if (needed > width) {
            width = needed;
            control->resize(width, place.rect.height());
            if (sentence)
                sentence->arrange();
        }
        const bool isLabel = qobject_cast<QLabel*>(control) != nullptr;
        // A label's empty tail may lie under its neighbour, as placed.
        previousEnd = left + (isLabel || sentence ? std::max(needed, 0) : width);
        previousPlacedEnd = place.rect.left() + (isLabel ? std::min(place.rect.width(), needed) : place.rect.width());
        previousIsLabel = isLabel;
    }
}

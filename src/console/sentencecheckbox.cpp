/*
 * Lays out and paints a check box caption in two pieces, with a sibling control in the gap between
 * them. arrange() measures the first piece, moves the control behind it and stores in afterLeft_
 * where the second piece starts; painting reads that value later. Since only arrange() renews it,
 * it has to run again after a change of caption, font, position or control width.
 */
#include "console/sentencecheckbox.h"

#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

// The blanks that stand for the control; a single blank is part of the sentence.
const QRegularExpression& gap()
{
    // Greedy, so the whole run is taken and no blank is left at the start of the second piece.
    static const QRegularExpression pattern(QStringLiteral(" {2,}"));
    return pattern;
}

} // namespace

SentenceCheckBox::SentenceCheckBox(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent)
{
}

void SentenceCheckBox::setInsert(QWidget* insert, int preferredLeft)
{
    insert_ = insert;
    preferredLeft_ = preferredLeft;
    arrange();
}

QString SentenceCheckBox::textBefore() const
{
    const QRegularExpressionMatch match = gap().match(text());
    return match.hasMatch() ? text().left(match.capturedStart()) : text();
}

QString SentenceCheckBox::textAfter() const
{
    // Without a gap textBefore() is already the whole caption, so nothing is left to draw here.
    const QRegularExpressionMatch match = gap().match(text());
    return match.hasMatch() ? text().mid(match.capturedEnd()) : QString();
}

QRect SentenceCheckBox::contentsRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
}

int SentenceCheckBox::arrange()
{
    const QFontMetrics metrics(font());
    const QRect contents = contentsRect();
    const int beforeEnd = contents.left() + metrics.horizontalAdvance(textBefore());
    if (!insert_) {
        afterLeft_ = beforeEnd;
    } else {
        // The insert is placed in the parent's coordinates, hence x(). With x() 10, beforeEnd 50
        // and preferredLeft_ 60, the text wins: 10 + 50 + 3 = 63.
        const int insertLeft = std::max(preferredLeft_, x() + beforeEnd + Clearance);
        insert_->move(insertLeft, insert_->y());
        // Back to own coordinates: an insert 40 wide at 63 gives 63 + 40 + 3 - 10 = 96.
        afterLeft_ = insertLeft + insert_->width() + Clearance - x();
    }
    update();
    return afterLeft_ + metrics.horizontalAdvance(textAfter());
}

QRect SentenceCheckBox::beforeRect() const
{
    const QRect contents = contentsRect();
    const QFontMetrics metrics(font());
    return QRect(contents.left(), contents.top(), metrics.horizontalAdvance(textBefore()), contents.height());
}

QRect SentenceCheckBox::afterRect() const
{
    const QRect contents = contentsRect();
    const QFontMetrics metrics(font());
    return QRect(afterLeft_, contents.top(), metrics.horizontalAdvance(textAfter()), contents.height());
}

void SentenceCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The indicator (and the focus frame) from the style, the caption by hand.
    option.text.clear();
    // With its text cleared the style draws no caption, which would otherwise run underneath the
    // insert.
    painter.drawControl(QStyle::CE_CheckBox, option);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    style()->drawItemText(&painter, beforeRect(), flags, palette(), isEnabled(), textBefore(), QPalette::WindowText);
    style()->drawItemText(&painter, afterRect(), flags, palette(), isEnabled(), textAfter(), QPalette::WindowText);
}

bool SentenceCheckBox::hitButton(const QPoint& pos) const
{
    // The whole sentence toggles the box, as a caption does; the insert lies above.
    return rect().contains(pos);
}

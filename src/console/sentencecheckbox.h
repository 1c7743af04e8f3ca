#pragma once

#include <QCheckBox>
#include <QPointer>

// A check box whose caption is a sentence with another control standing in it:
// the first run of two or more blanks in the caption ("每隔     秒自动刷新数据")
// is where that control sits. The caption is drawn in two pieces around the
// control, spaced from the font's measured widths, so the control never covers
// a character whatever the font or the language.
class SentenceCheckBox final : public QCheckBox {
    Q_OBJECT
public:
    // Between the control and the caption on either side of it.
    static constexpr int Clearance = 3;

    explicit SentenceCheckBox(const QString& caption, QWidget* parent = nullptr);

    // The control in the sentence, a sibling; it sits at preferredLeft (in the
    // parent's coordinates) unless the text before it reaches further.
    void setInsert(QWidget* insert, int preferredLeft);

    // Moves the insert and returns the width the caption needs, from this
    // check box's left edge to the end of the text after the insert.
    int arrange();

    QString textBefore() const;
    QString textAfter() const;
    // Where the two pieces of the caption are drawn, in this check box's coordinates.
    QRect beforeRect() const;
    QRect afterRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRect contentsRect() const;

    QPointer<QWidget> insert_;
    int preferredLeft_ = 0;
    // Where the text after the insert starts, in this check box's coordinates.
    int afterLeft_ = 0;
};

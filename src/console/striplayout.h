#pragma once

#include <QHBoxLayout>

#include <functional>

// The tool strip's layout. Controls go from the left as in a row, but when the
// window is too narrow for all of them the rest wrap onto a further row, so a
// control added later never pushes another out of sight. In each row a control
// whose size hint is above its minimum (the log's file name) gets the room left
// over first, up to its hint; a stretch then takes the rest, so the controls
// after it sit at the right.
class StripLayout final : public QHBoxLayout {
public:
    using QHBoxLayout::QHBoxLayout;

    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    // The height of one row of controls.
    int rowHeight() const;
    // Called when the controls need another height than they were given
    // (one shown or hidden, a caption changed), to give the strip that height.
    void setHeightWanted(std::function<void()> call) { heightWanted_ = std::move(call); }

private:
    // Lays the items out in rect (only measures when apply is false); returns
    // the height used.
    int arrange(const QRect& rect, bool apply) const;

    std::function<void()> heightWanted_;
    bool asking_ = false;
};

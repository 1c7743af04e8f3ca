#include "console/striplayout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

bool isStretch(QLayoutItem* item)
{
    return item->spacerItem() != nullptr;
}

// Hidden controls take no room.
bool takesRoom(QLayoutItem* item)
{
    return isStretch(item) || !item->isEmpty();
}

} // namespace

int StripLayout::rowHeight() const
{
    int height = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (!isStretch(item) && takesRoom(item))
            height = std::max(height, item->sizeHint().height());
    }
    return height;
}

int StripLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    const int gap = spacing() < 0 ? 6 : spacing();
    const int rowH = rowHeight();

    // Gaps lie between controls only; a stretch takes what is left.
    struct Row {
        std::vector<QLayoutItem*> items;
        int used = 0; // controls at their minimum plus the gaps between them
        bool hasControl = false;
    };
    std::vector<Row> rows(1);
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (!takesRoom(item))
            continue;
        Row& row = rows.back();
        if (isStretch(item)) {
            row.items.push_back(item);
            continue;
        }
        const int least = item->minimumSize().width();
        const int needed = row.hasControl ? row.used + gap + least : row.used + least;
        if (row.hasControl && needed > area.width()) {
            // A stretch that ended the row pushes what follows it to the right
            // in the next row too.
            Row next{{item}, least, true};
            if (isStretch(row.items.back())) {
                next.items.insert(next.items.begin(), row.items.back());
                row.items.pop_back();
            }
            rows.push_back(std::move(next));
            continue;
        }
        row.items.push_back(item);
        row.used = needed;
        row.hasControl = true;
    }

    if (apply) {
        int y = area.top();
        for (const Row& row : rows) {
            std::vector<int> widths;
            int left = std::max(0, area.width() - row.used);
            // Room for what would grow to its hint, in order.
            for (QLayoutItem* item : row.items) {
                int w = isStretch(item) ? 0 : item->minimumSize().width();
                if (!isStretch(item) && left > 0) {
                    const int more = std::min(left, std::max(0, item->sizeHint().width() - w));
                    w += more;
                    left -= more;
                }
                widths.push_back(w);
            }
            // The rest to the stretches, shared out.
            const auto stretches = std::count_if(row.items.begin(), row.items.end(), isStretch);
            int x = area.left();
            bool placedControl = false;
            for (std::size_t k = 0; k < row.items.size(); ++k) {
                QLayoutItem* item = row.items[k];
                if (isStretch(item)) {
                    x += stretches > 0 ? left / int(stretches) : 0;
                    continue;
                }
                if (placedControl)
                    x += gap;
                const int w = widths[k];
                const int h = (item->expandingDirections() & Qt::Vertical) ? rowH
                                                                           : std::min(rowH, item->sizeHint().height());
                item->setGeometry(QRect(x, y + (rowH - h) / 2, w, h));
                x += w;
                placedControl = true;
            }
            y += rowH + gap;
        }
    }
    return margins.top() + margins.bottom() + int(rows.size()) * rowH + (int(rows.size()) - 1) * gap;
}

void StripLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const int used = arrange(rect, true);
    if (used != rect.height() && heightWanted_ && !asking_) {
        asking_ = true;
        heightWanted_();
        asking_ = false;
    }
}

int StripLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize StripLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int gap = spacing() < 0 ? 6 : spacing();
    int width = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (takesRoom(item) && !isStretch(item))
            width += (width > 0 ? gap : 0) + item->sizeHint().width();
    }
    return {width + margins.left() + margins.right(), rowHeight() + margins.top() + margins.bottom()};
}

QSize StripLayout::minimumSize() const
{
    // One control per row at the narrowest.
    const QMargins margins = contentsMargins();
    int width = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (takesRoom(item) && !isStretch(item))
            width = std::max(width, item->minimumSize().width());
    }
    return {width + margins.left() + margins.right(), rowHeight() + margins.top() + margins.bottom()};
}

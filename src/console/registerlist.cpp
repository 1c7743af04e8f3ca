#include "console/registerlist.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

const std::array<int, RegisterList::ColumnCount> ColumnWidths{75, 80, 80, 80, 450};
const std::array<Qt::Alignment, RegisterList::ColumnCount> ColumnAlignments{
    Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter,
    Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter};

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// Draws the grid lines and opens an editor on column 0 only.
class RegisterListDelegate final : public QStyledItemDelegate {
public:
    explicit RegisterListDelegate(RegisterList* list)
        : QStyledItemDelegate(list)
        , list_(list)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != 0 || index.parent().isValid())
            return nullptr;
        list_->editorOpening(index.row());
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xD0, 0xD0, 0xD0));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }

private:
    RegisterList* list_;
};

RegisterList::RegisterList(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(ColumnCount);
    setHeaderLabels({QStringLiteral("10进制结果"), QStringLiteral("所对应数值"), QStringLiteral("16进制结果"),
                     QStringLiteral("数据地址位"), QStringLiteral("数据备注项")});
    for (int c = 0; c < ColumnCount; ++c) {
        headerItem()->setTextAlignment(c, ColumnAlignments[c]);
        setColumnWidth(c, ColumnWidths[c]);
    }
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(false);
    setSortingEnabled(false);

    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setMouseTracking(false);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setItemDelegate(new RegisterListDelegate(this));

    // Black on white; the selection shows only while the list has the focus.
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
    }
    pal.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    setPalette(pal);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &RegisterList::onCurrentRowChanged);
}

int RegisterList::rowCount() const
{
    return topLevelItemCount();
}

void RegisterList::deleteRow(int row)
{
    if (row < 0 || row >= topLevelItemCount())
        return;
    ++rebuilding_;
    {
        // The view must not hear of the current row moving away and back: it
        // would cancel an edit the operator has just asked for with a second click.
        const QSignalBlocker quiet(selectionModel());
        QTreeWidgetItem* item = topLevelItem(row);
        if (item == currentItem()) {
            restoreRow_ = row;
            restoreSelected_ = selectionModel()->isSelected(indexFromItem(item));
        }
        delete takeTopLevelItem(row);
    }
    viewport()->update();
    --rebuilding_;
}

void RegisterList::insertRow(int row, const std::string& text)
{
    ++rebuilding_;
    row = std::clamp(row, 0, topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    for (int c = 0; c < ColumnCount; ++c)
        item->setTextAlignment(c, ColumnAlignments[c]);
    item->setText(0, fromUtf8(text));
    {
        const QSignalBlocker quiet(selectionModel());
        insertTopLevelItem(row, item);
        if (row == restoreRow_) {
            restoreRow_ = -1;
            setCurrentItem(item, 0,
                           restoreSelected_ ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                            : QItemSelectionModel::NoUpdate);
            // The item's own flag follows the selection model only through the
            // signals held back here.
            item->setSelected(restoreSelected_);
        }
    }
    viewport()->update();
    --rebuilding_;
}

void RegisterList::setCellText(int row, int column, const std::string& text)
{
    if (row < 0 || row >= topLevelItemCount() || column < 0 || column >= ColumnCount)
        return;
    topLevelItem(row)->setText(column, fromUtf8(text));
}

std::string RegisterList::getCellText(int row, int column) const
{
    if (row < 0 || row >= topLevelItemCount() || column < 0 || column >= ColumnCount)
        return {};
    return topLevelItem(row)->text(column).toStdString();
}

void RegisterList::editorOpening(int row)
{
    editorRow_ = row;
    emit editBegins(row);
}

void RegisterList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The delegate has committed a confirmed text to the row before this call.
    const int row = editorRow_;
    editorRow_ = -1;
    if (row >= 0)
        emit editEnds(row, hint == QAbstractItemDelegate::RevertModelCache);
    // Hands the focus back to the list when the editor had it: gotFocus follows.
    QTreeWidget::closeEditor(editor, hint);
}

void RegisterList::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    emit gotFocus();
}

void RegisterList::onCurrentRowChanged()
{
    if (rebuilding_ == 0)
        emit focusedRowChanged();
}

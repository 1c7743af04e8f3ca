#include "console/registerlist.h"

#include "registers/renderregisters.h"
#include "texts/language.h"
#include "texts/remarktranslations.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace {

const std::array<int, RegisterList::ColumnCount> ColumnWidths{75, 80, 80, 80, 450};
const std::array<const char*, RegisterList::ColumnCount> Headers{
    QT_TRANSLATE_NOOP("RegisterList", "10进制结果"), QT_TRANSLATE_NOOP("RegisterList", "所对应数值"),
    QT_TRANSLATE_NOOP("RegisterList", "16进制结果"), QT_TRANSLATE_NOOP("RegisterList", "数据地址位"),
    QT_TRANSLATE_NOOP("RegisterList", "数据备注项")};
constexpr int ValueColumn = 1;
constexpr int RemarkColumn = 4;
// The remark's and the value's source text, as the table was given it (UTF-8).
constexpr int SourceRole = Qt::UserRole;
// The value's English words, empty where the value reads the same in English.
constexpr int EnglishRole = Qt::UserRole + 1;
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
        // The editor takes its text from the item: settle a rendering's last
        // row first. A row really removed now leaves index stale.
        if (list_->flush())
            return nullptr;
        list_->editorOpening(index.row());
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!list_->painting_.isEmpty() && !list_->painting_.intersects(option.rect))
            return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (!paintPlainText(painter, opt))
            QStyledItemDelegate::paint(painter, option, index);
        // The grid: the cell's right column and bottom row of pixels, filled
        // (drawing them as lines cost a quarter of a cell's paint).
        const QRect r = option.rect;
        const QColor grid(0xD0, 0xD0, 0xD0);
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), grid);
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), grid);
    }

private:
    // The style lays a cell's text out three times to draw it (its size, its
    // elision, the drawing itself), which made repainting the cells a reading
    // changed the largest cost of an idle window. A cell that is only a line
    // of text that fits (every value cell) is drawn here the way the style
    // draws it, from a layout made once and kept; anything else (the focus
    // frame, an editor, a text too long for its cell) is left to the style.
    bool paintPlainText(QPainter* painter, const QStyleOptionViewItem& opt) const
    {
        const QStyleOptionViewItem::ViewItemFeatures other
            = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText;
        if ((opt.features & other) || (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing))
            || !opt.showDecorationSelected || opt.text.contains(QLatin1Char('\n')))
            return false;
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
        const QTextLayout* layout = laidOut(opt, textRect.width());
        if (layout && layout->lineAt(0).naturalTextWidth() > textRect.width())
            return false;

        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        if (!layout)
            return true;
        // Placed as the style places it: centred on whole pixels in the height.
        const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment & Qt::AlignVertical_Mask,
                                                 layout->boundingRect().size().toSize(), textRect);
        QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->save();
        painter->setClipRect(opt.rect);
        painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                       : QPalette::Text));
        layout->draw(painter, QPointF(textRect.x(), placed.top()));
        painter->restore();
        return true;
    }

    // The cell's text laid out as the style lays it out, in lines of the given
    // width; null for an empty text. A new font or too many texts start afresh.
    const QTextLayout* laidOut(const QStyleOptionViewItem& opt, int width) const
    {
        if (opt.text.isEmpty())
            return nullptr;
        if (opt.font != font_ || laidOut_.size() >= 2000) {
            laidOut_.clear();
            font_ = opt.font;
        }
        auto it = laidOut_.find({width, opt.direction, opt.displayAlignment, opt.text});
        if (it == laidOut_.end()) {
            auto layout = std::make_shared<QTextLayout>(opt.text, opt.font);
            QTextOption option;
            option.setWrapMode(QTextOption::ManualWrap);
            option.setTextDirection(opt.direction);
            option.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
            layout->setTextOption(option);
            layout->setCacheEnabled(true);
            layout->beginLayout();
            QTextLine line = layout->createLine();
            line.setLineWidth(width);
            line.setPosition(QPointF(0, 0));
            layout->endLayout();
            it = laidOut_.insert({width, opt.direction, opt.displayAlignment, opt.text}, std::move(layout));
        }
        return it.value().get();
    }

    struct LayoutKey {
        int width;
        Qt::LayoutDirection direction;
        Qt::Alignment alignment;
        QString text;
        bool operator==(const LayoutKey& other) const
        {
            return width == other.width && direction == other.direction && alignment == other.alignment
                   && text == other.text;
        }
        friend size_t qHash(const LayoutKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.width, int(key.direction), key.alignment.toInt(), key.text);
        }
    };
    mutable QHash<LayoutKey, std::shared_ptr<QTextLayout>> laidOut_;
    mutable QFont font_;

    RegisterList* list_;
};

RegisterList::RegisterList(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(ColumnCount);
    retranslate();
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
    // Several rows at once, for copying.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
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
    // Nothing to scroll to in an empty table; the headers alone are no reason for a bar.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const auto barWhenRows = [this] {
        setHorizontalScrollBarPolicy(topLevelItemCount() > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    };
    connect(model(), &QAbstractItemModel::rowsInserted, this, barWhenRows);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, barWhenRows);
    connect(model(), &QAbstractItemModel::modelReset, this, barWhenRows);
}

int RegisterList::rowCount() const
{
    return topLevelItemCount() - (deletedRow_ >= 0 ? 1 : 0);
}

int RegisterList::viewRow(int row) const
{
    return deletedRow_ >= 0 && row >= deletedRow_ ? row + 1 : row;
}

QTreeWidgetItem* RegisterList::item(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return topLevelItem(viewRow(row));
}

void RegisterList::setItemText(QTreeWidgetItem* item, int column, const std::string& text, int row)
{
    // Compared as they come: most texts of a rendering are the ones shown
    // already, and making a text of each cost more than the comparison.
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    if (column == ValueColumn) {
        if (item->data(column, SourceRole).toByteArray() != bytes) {
            item->setData(column, SourceRole, bytes.toByteArray());
            // Column 0 holds this value's raw number: the rendering sets it first.
            const std::string english = text.empty() || row < 0 ? std::string() : englishValueText(row, item->text(0).toInt());
            item->setData(column, EnglishRole, fromUtf8(english));
            showValue(item);
        }
        return;
    }
    if (column == RemarkColumn) {
        if (item->data(column, SourceRole).toByteArray() != bytes) {
            item->setData(column, SourceRole, bytes.toByteArray());
            showRemark(item);
        }
        return;
    }
    if (QAnyStringView::compare(item->text(column), QUtf8StringView(bytes)) != 0)
        item->setText(column, fromUtf8(text));
}

void RegisterList::showRemark(QTreeWidgetItem* item)
{
    const QString shown = RemarkTranslations::display(QString::fromUtf8(item->data(RemarkColumn, SourceRole).toByteArray()));
    if (item->text(RemarkColumn) != shown)
        item->setText(RemarkColumn, shown);
}

void RegisterList::showValue(QTreeWidgetItem* item)
{
    const QString english = item->data(ValueColumn, EnglishRole).toString();
    const QString shown = Language::isEnglish() && !english.isEmpty()
                              ? english
                              : QString::fromUtf8(item->data(ValueColumn, SourceRole).toByteArray());
    if (item->text(ValueColumn) != shown)
        item->setText(ValueColumn, shown);
}

void RegisterList::retranslate()
{
    for (int c = 0; c < ColumnCount; ++c)
        headerItem()->setText(c, tr(Headers[std::size_t(c)]));
    for (int i = 0; i < topLevelItemCount(); ++i) {
        showRemark(topLevelItem(i));
        showValue(topLevelItem(i));
    }
}

void RegisterList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QTreeWidget::changeEvent(event);
}

void RegisterList::paintEvent(QPaintEvent* event)
{
    painting_ = event->region();
    QTreeWidget::paintEvent(event);
    painting_ = QRegion();
}

int RegisterList::cellWidthFor(const QString& text) const
{
    // The item view's text margin on either side, as the style lays out a cell.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(text) + 2 * margin + 1;
}

void RegisterList::fitColumnTo(int column, const QStringList& texts)
{
    int width = columnWidth(column);
    for (const QString& text : texts)
        width = std::max(width, cellWidthFor(text));
    if (width != columnWidth(column))
        setColumnWidth(column, width);
}

bool RegisterList::flush()
{
    if (reusedRow_ >= 0) {
        QTreeWidgetItem* reused = topLevelItem(reusedRow_);
        const auto empty = pendingEmpty_;
        reusedRow_ = -1;
        pendingEmpty_ = {};
        for (int c = 0; c < ColumnCount; ++c) {
            if (empty[std::size_t(c)])
                setItemText(reused, c, {});
        }
    }
    if (deletedRow_ < 0)
        return false;
    const int row = deletedRow_;
    deletedRow_ = -1;
    ++quiet_;
    delete takeTopLevelItem(row);
    --quiet_;
    return true;
}

void RegisterList::postFlush()
{
    if (flushPosted_)
        return;
    flushPosted_ = true;
    // Settles the last row of a rendering once the rendering has returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            flushPosted_ = false;
            flush();
        },
        Qt::QueuedConnection);
}

void RegisterList::deleteRow(int row)
{
    flush();
    if (row < 0 || row >= rowCount())
        return;
    deletedRow_ = row;
    postFlush();
}

void RegisterList::insertRow(int row, const std::string& text)
{
    if (deletedRow_ >= 0 && std::clamp(row, 0, rowCount()) == deletedRow_) {
        QTreeWidgetItem* reused = topLevelItem(deletedRow_);
        reusedRow_ = deletedRow_;
        deletedRow_ = -1;
        pendingEmpty_.fill(true);
        pendingEmpty_[0] = false;
        setItemText(reused, 0, text);
        return;
    }
    flush();
    row = std::clamp(row, 0, topLevelItemCount());
    auto* created = new QTreeWidgetItem;
    created->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    for (int c = 0; c < ColumnCount; ++c)
        created->setTextAlignment(c, ColumnAlignments[std::size_t(c)]);
    created->setText(0, fromUtf8(text));
    ++quiet_;
    insertTopLevelItem(row, created);
    --quiet_;
}

void RegisterList::setCellText(int row, int column, const std::string& text)
{
    if (column < 0 || column >= ColumnCount)
        return;
    if (row != reusedRow_)
        flush();
    QTreeWidgetItem* target = item(row);
    if (target == nullptr)
        return;
    if (row == reusedRow_)
        pendingEmpty_[std::size_t(column)] = false;
    setItemText(target, column, text, row);
}

std::string RegisterList::getCellText(int row, int column) const
{
    const QTreeWidgetItem* source = item(row);
    if (source == nullptr || column < 0 || column >= ColumnCount)
        return {};
    if (row == reusedRow_ && pendingEmpty_[std::size_t(column)])
        return {};
    if (column == RemarkColumn || column == ValueColumn)
        return source->data(column, SourceRole).toByteArray().toStdString();
    return source->text(column).toStdString();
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
    const bool cancelled = hint == QAbstractItemDelegate::RevertModelCache;
    if (row >= 0)
        emit editEnds(row, cancelled);
    // The new focus is already set when the editor loses it.
    const QWidget* focus = QApplication::focusWidget();
    const bool focusLeft = row >= 0 && !cancelled && focus != this && !isAncestorOf(focus);
    // Hands the focus back to the list when the editor had it: gotFocus follows.
    QTreeWidget::closeEditor(editor, hint);
    if (focusLeft)
        emit editLeft(row);
}

void RegisterList::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    emit gotFocus();
}

void RegisterList::onCurrentRowChanged()
{
    if (quiet_ == 0)
        emit focusedRowChanged();
}

int RegisterList::textRowHeight() const
{
    // As the delegate measures a cell.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.text = QStringLiteral("0");
    option.features |= QStyleOptionViewItem::HasDisplay;
    const QStyle* style = this->style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
}

QString RegisterList::rowsText(bool all) const
{
    QString text;
    for (int row = 0; row < rowCount(); ++row) {
        const QTreeWidgetItem* it = item(row);
        if (!all && !it->isSelected())
            continue;
        QStringList cells;
        for (int c = 0; c < ColumnCount; ++c)
            cells << it->text(c);
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void RegisterList::copyRows(bool all) const
{
    const QString text = rowsText(all);
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void RegisterList::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copyRows(false);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void RegisterList::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("registerListMenu"));
    QAction* copy = menu.addAction(tr("复制"), this, [this] { copyRows(false); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!selectedItems().isEmpty());
    menu.addAction(tr("复制全部"), this, [this] { copyRows(true); })->setEnabled(rowCount() > 0);
    menu.exec(event->globalPos());
}

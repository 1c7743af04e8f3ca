/*
 * Collects the texts a window shows, each tagged with its place, kind and widget, and reduces them
 * to lines that two runs can compare. windowTexts walks the widgets that shownWidgets returns and
 * hands each item view to addViewTexts, which reads headers and cells from the view's model.
 * comparableTexts filters that list and masks its numbers. The order of the lines follows the
 * widget walk, so a changed widget order changes the result too.
 */
#include "windowwalk.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// An unnamed widget goes by its class name, so two unnamed labels in one window both become
// "QLabel" and share the same place.
QString nameOf(QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Inside a file dialog the widgets are the toolkit's own.
bool insideFileDialog(QWidget* w, QWidget* window)
{
    // The climb starts at the parent, so a file dialog is not inside itself, and stops after the
    // window has been checked.
    for (QWidget* p = w->parentWidget(); p && p != window->parentWidget(); p = p->parentWidget())
        if (qobject_cast<QFileDialog*>(p))
            return true;
    return false;
}

void addViewTexts(QList<ShownText>& texts, const QString& where, QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    // Stays null for a hidden header and for views other than trees and tables; columnShown then
    // accepts every column and no header texts are added.
    QHeaderView* header = nullptr;
    if (auto* tree = qobject_cast<QTreeView*>(view))
        header = tree->isHeaderHidden() ? nullptr : tree->header();
    else if (auto* table = qobject_cast<QTableView*>(view))
        header = table->horizontalHeader()->isHidden() ? nullptr : table->horizontalHeader();
    const auto columnShown = [&](int c) { return !header || !header->isSectionHidden(c); };
    if (header)
        for (int c = 0; c < model->columnCount(); ++c)
            if (columnShown(c))
                texts << ShownText{where + QStringLiteral(" header %1").arg(c),
                                   model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), ShownText::Header,
                                   view, c};
    // Counts are asked without a parent index, so of a tree model just the top-level rows are
    // read.
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            if (!columnShown(c))
                continue;
            const QModelIndex index = model->index(r, c);
            const QString where2 = where + QStringLiteral(" row %1 column %2").arg(r).arg(c);
            // An empty cell is still recorded, while an empty tooltip is not.
            texts << ShownText{where2, index.data(Qt::DisplayRole).toString(), ShownText::Cell, view, c};
            const QString tip = index.data(Qt::ToolTipRole).toString();
            if (!tip.isEmpty())
                texts << ShownText{where2 + QStringLiteral(" tooltip"), tip, ShownText::ToolTip, view, c};
        }
}

} // namespace

QList<ShownText> windowTexts(QWidget* window)
{
    QList<ShownText> texts;
    const QString top = nameOf(window);
    texts << ShownText{top + QStringLiteral(" title"), window->windowTitle(), ShownText::Title, window};
    if (auto* files = qobject_cast<QFileDialog*>(window)) {
        for (const QString& filter : files->nameFilters())
            texts << ShownText{top + QStringLiteral(" filter"), filter, ShownText::Choice, window};
    }
    for (QWidget* w : shownWidgets(window)) {
        // The window is exempt, so a file dialog walked as the window still gives its own tooltip
        // and accessible name.
        if (w != window && insideFileDialog(w, window))
            continue;
        const QString where = w == window ? top : top + QLatin1Char('/') + nameOf(w);
        // A label that shows a picture has no caption to record.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull())
            texts << ShownText{where, label->text(), ShownText::Caption, w};
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << ShownText{where, button->text(), ShownText::Caption, w};
        if (auto* group = qobject_cast<QGroupBox*>(w))
            texts << ShownText{where, group->title(), ShownText::Caption, w};
        if (auto* list = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < list->count(); ++i)
                texts << ShownText{where + QStringLiteral(" item %1").arg(i), list->itemText(i), ShownText::Choice, w};
        // A header is a view of its own; its texts come with its view's.
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !qobject_cast<QHeaderView*>(w))
            addViewTexts(texts, where, view);
        if (!w->toolTip().isEmpty())
            texts << ShownText{where + QStringLiteral(" tooltip"), w->toolTip(), ShownText::ToolTip, w};
        if (!w->accessibleName().isEmpty())
            texts << ShownText{where + QStringLiteral(" name"), w->accessibleName(), ShownText::Name, w};
        if (!w->accessibleDescription().isEmpty())
            texts << ShownText{where + QStringLiteral(" description"), w->accessibleDescription(),
                               ShownText::Description, w};
    }
    return texts;
}

QStringList comparableTexts(QWidget* window)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    QStringList lines;
    for (const ShownText& t : windowTexts(window)) {
        // Item widgets hold items of their own, so their cells stay comparable; other views count
        // as showing a live model.
        const bool itemWidget = qobject_cast<QTreeWidget*>(t.widget) || qobject_cast<QTableWidget*>(t.widget)
                                || qobject_cast<QListWidget*>(t.widget);
        // A cell's tooltip carries its column (0 or more), a widget's own tooltip keeps the
        // default -1 and stays in.
        if ((t.kind == ShownText::Cell || (t.kind == ShownText::ToolTip && t.column >= 0)) && !itemWidget)
            continue;
        QString line = t.where + QStringLiteral(": ") + t.text;
        // Masks the place as well as the text, one # per run of digits: "row 12 column 3: 10:45"
        // becomes "row # column #: #:#".
        lines << line.replace(digits, QStringLiteral("#"));
    }
    return lines;
}

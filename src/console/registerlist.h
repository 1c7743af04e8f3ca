#pragma once

#include "registers/registertable.h"

#include <QTreeWidget>

#include <array>
#include <string>

// The register list 超级列表框1: a five-column report list whose rows are the
// RegisterTable. Only column 0 can be edited, through the list's own gestures
// (a second unhurried click on the focused row, or F2). It raises the four
// notifications the editing flow is built on, in this order for one edit:
// editBegins, editEnds (the confirmed text is already in the row), gotFocus
// when the focus comes back to the list. focusedRowChanged comes with every
// change of the current row made by the operator. editLeft follows editEnds
// instead of gotFocus when the editor closed because the focus went to a
// control outside the list (or to another window).
class RegisterList final : public QTreeWidget, public RegisterTable {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 5;

    explicit RegisterList(QWidget* parent = nullptr);

    int rowCount() const override;
    void deleteRow(int row) override;
    void insertRow(int row, const std::string& text) override;
    void setCellText(int row, int column, const std::string& text) override;
    std::string getCellText(int row, int column = 0) const override;

    // The row of the editor open now, -1 when none is.
    int editorRow() const { return editorRow_; }

    // Widens a column, never narrows it, until each of these texts fits in it.
    void fitColumnTo(int column, const QStringList& texts);
    // The width a cell needs for its text, margins included.
    int cellWidthFor(const QString& text) const;
    // The height of a row of one line of text, rows or none.
    int textRowHeight() const;
    // The rows as text for the clipboard: the five columns of each, separated
    // by tabs, a line each, in the list's order. Selected rows only, or all.
    QString rowsText(bool all) const;
    void copyRows(bool all) const;

signals:
    void editBegins(int row);
    void editEnds(int row, bool cancelled);
    void focusedRowChanged();
    void gotFocus();
    void editLeft(int row);

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class RegisterListDelegate;
    void editorOpening(int row);
    void onCurrentRowChanged();

    // A rendering rewrites every row as delete, insert, set cells. The item of
    // a deleted row stays in the view until the next operation shows whether
    // the same row is inserted again; if it is, the item is reused and only the
    // texts that differ are set, so nothing moves, relayouts or repaints when
    // nothing changed, and the current row and selection are never touched.
    // flush() settles what is pending: really removes a deleted row that was
    // not inserted again, and empties the columns a reused row was not given.
    // Returns whether rows were removed.
    bool flush();
    void postFlush();
    int viewRow(int row) const;
    QTreeWidgetItem* item(int row) const;
    // row is the register of item; only the value column needs it.
    void setItemText(QTreeWidgetItem* item, int column, const std::string& text, int row = -1);
    // The remark column shows its Chinese source text translated, and the value
    // column its English words in the English window; the table itself
    // (getCellText) keeps the source text, as the log and the editing read it.
    void showRemark(QTreeWidgetItem* item);
    void showValue(QTreeWidgetItem* item);
    void retranslate();

    int editorRow_ = -1;
    // Row deleted but still shown, -1 when none is.
    int deletedRow_ = -1;
    // Row inserted again onto the item of a deleted row, -1 when none is, and
    // which of its columns still have to be emptied.
    int reusedRow_ = -1;
    std::array<bool, ColumnCount> pendingEmpty_{};
    bool flushPosted_ = false;
    // A real removal moves the current row without the operator.
    int quiet_ = 0;
    // What the paint under way covers: the view draws every cell of a row that
    // needs any, and most of them would only be clipped away.
    QRegion painting_;
};

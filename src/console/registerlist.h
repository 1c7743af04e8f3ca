#pragma once

#include "registers/registertable.h"

#include <QTreeWidget>

// The register list 超级列表框1: a five-column report list whose rows are the
// RegisterTable. Only column 0 can be edited, through the list's own gestures
// (a second unhurried click on the focused row, or F2). It raises the four
// notifications the editing flow is built on, in this order for one edit:
// editBegins, editEnds (the confirmed text is already in the row), gotFocus
// when the focus comes back to the list. focusedRowChanged comes with every
// change of the current row made by the operator.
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

signals:
    void editBegins(int row);
    void editEnds(int row, bool cancelled);
    void focusedRowChanged();
    void gotFocus();

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    friend class RegisterListDelegate;
    void editorOpening(int row);
    void onCurrentRowChanged();

    int editorRow_ = -1;
    // Rows are rebuilt in place by deleting and re-inserting them; the current
    // row is carried over and the rebuild raises no focusedRowChanged.
    int rebuilding_ = 0;
    int restoreRow_ = -1;
    bool restoreSelected_ = false;
};

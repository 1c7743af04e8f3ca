#pragma once

#include "console/registerlist.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

// The operator's own way to edit a row of the register list: click the row,
// then, after more than a double-click interval, click its first column again.
// Returns the editor the list opened, or nullptr.
inline QLineEdit* openEditorByClicks(RegisterList* list, int row)
{
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (!item)
        return nullptr;
    list->scrollToItem(item);
    const QPoint cell = list->visualRect(list->model()->index(row, 0)).center();
    if (list->currentItem() != item || !item->isSelected() || !list->hasFocus()) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::qWait(QApplication::doubleClickInterval() + 150);
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
    // The list opens its editor once a double click can no longer come.
    for (int waited = 0; waited < 10000; waited += 20) {
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            editor && list->viewport()->isAncestorOf(editor))
            return editor;
        QTest::qWait(20);
    }
    return nullptr;
}

inline QLineEdit* openEditorByF2(RegisterList* list, int row)
{
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (!item)
        return nullptr;
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    QTest::keyClick(list, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return editor && list->viewport()->isAncestorOf(editor) ? editor : nullptr;
}

// Types text as keystrokes; characters outside Latin-1 arrive as key events
// carrying their text, the way an input method delivers them.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

inline void replaceText(QLineEdit* editor, const QString& text)
{
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    typeText(editor, text);
}

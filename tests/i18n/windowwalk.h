#pragma once

#include "consoletest.h"

#include "texts/language.h"
#include "console/registerlist.h"
#include "registers/renderregisters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

// A Chinese character or Chinese punctuation (ideographs, CJK symbols, full-width forms).
inline bool hasChinese(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x3000 && u <= 0x303F)
            || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// Every widget of a window that is shown, the window first.
inline QList<QWidget*> shownWidgets(QWidget* window)
{
    QList<QWidget*> shown{window};
    // Not those of the windows it owns: each is walked on its own.
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisibleTo(window) && w->window() == window)
            shown << w;
    return shown;
}

// Switches the language the way the operator does, and lets the windows follow.
inline void clickLanguage(MainWindow* window)
{
    click(window->languageButton);
    // The language change, then the layouts it asks for.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Lets the windows follow a language change: the change itself, the layouts
// it asks for, and the layouts those ask for in turn.
inline void settle()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Switches the language by the tool strip's button while other windows are
// open. Some of them (file dialogs, messages) block the window for the mouse,
// so the button is pressed as the keyboard would.
inline void switchLanguage(MainWindow* window)
{
    window->languageButton->click();
    settle();
}

// A reply of 89 bytes with these register values (the rest 0), as reply items.
inline std::vector<std::string> replyItems(const std::vector<int>& registers)
{
    std::vector<std::string> items(89, "0");
    for (std::size_t r = 0; r < registers.size() && r < 42; ++r) {
        items[3 + 2 * r] = std::to_string(registers[r] >> 8);
        items[4 + 2 * r] = std::to_string(registers[r] & 0xFF);
    }
    return items;
}

// Fills the register list as a reply would.
inline void renderTable(Console& console, const std::vector<int>& registers = {1, 0, 0x0101, 1234, 567})
{
    renderRegisters(replyItems(registers), console.state, *console->超级列表框1);
    QCoreApplication::processEvents();
}

// One text that a window shows or offers to assistive tools, with where it is.
struct ShownText {
    enum Kind { Title, Caption, ToolTip, Name, Description, Header, Cell, Choice };
    QString where;
    QString text;
    Kind kind;
    QWidget* widget = nullptr;
    int column = -1; // of a cell
};

// Every text of a window and of its shown widgets: titles, captions (labels,
// buttons, group boxes), tooltips, accessible names and descriptions, the
// headers and cells of item views, the items of lists to choose from and a
// file dialog's filters.
QList<ShownText> windowTexts(QWidget* window);

// The texts of a window as two runs in the same language show them alike:
// digits stand for numbers that differ from run to run (times, counts, device
// paths), the cells of a live model (traffic lines) are left out, and of a
// file dialog only what the program sets (title, filters).
QStringList comparableTexts(QWidget* window);

#pragma once

#include "consoletest.h"

#include "console/language.h"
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
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisibleTo(window) && !w->isWindow())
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

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a tool window opens so that it leaves the main window usable: to its
// right where the screen has room, else to its left, else over the main
// window's lower part, below its top keepTop pixels (the controls that read
// and connect). main and the result are frame geometries; size is the tool
// window's frame size, screen the available area.
QPoint placeBeside(const QRect& main, const QSize& size, const QRect& screen, int keepTop);

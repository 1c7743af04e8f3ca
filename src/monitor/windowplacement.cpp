/*
 * Places a window to the right of the main one, else to its left, else over it, keepTop below its
 * top where the height allows.
 */
#include "monitor/windowplacement.h"

#include <algorithm>

QPoint placeBeside(const QRect& main, const QSize& size, const QRect& screen, int keepTop)
{
    // Level with the main window's top, moved up where it would run off the bottom.
    const int top = std::clamp(main.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    // QRect::right() is the last pixel inside, hence + 1: left 100, width 800 gives x = 900.
    if (main.right() + 1 + size.width() <= screen.right() + 1)
        return {main.right() + 1, top};
    if (main.left() - size.width() >= screen.left())
        return {main.left() - size.width(), top};
    // The inner max keeps clamp's bounds ordered when the window is wider than the screen.
    const int x = std::clamp(main.right() + 1 - size.width(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    const int below = std::min(main.top() + keepTop, std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, std::max(below, screen.top())};
}

#include "console/drawpacer.h"

#include <QScreen>

#include <algorithm>

#include <cmath>

namespace {

// Without a screen that tells its rate: the common 60 Hz.
constexpr int UnknownFrameMs = 17;
// A rate reported too low (some virtual screens say 1 Hz or less) must not make
// the table lag behind the readings by much.
constexpr int LongestFrameMs = 50;

} // namespace

DrawPacer::DrawPacer(QWidget* shownOn, std::function<void()> draw, QObject* parent)
    : QObject(parent), shownOn_(shownOn), draw_(std::move(draw))
{
    frame_.setSingleShot(true);
    connect(&frame_, &QTimer::timeout, this, &DrawPacer::frameOver);
}

int DrawPacer::frameMsAt(qreal refreshHz)
{
    if (!(refreshHz > 0) || !std::isfinite(refreshHz))
        return UnknownFrameMs;
    const double ms = std::ceil(1000.0 / refreshHz);
    return ms > LongestFrameMs ? LongestFrameMs : std::max(1, int(ms));
}

int DrawPacer::frameMs() const
{
    const QScreen* screen = shownOn_ ? shownOn_->screen() : nullptr;
    return screen ? frameMsAt(screen->refreshRate()) : UnknownFrameMs;
}

void DrawPacer::ask()
{
    const int frame = frameMs();
    if (!sinceDraw_.isValid() || sinceDraw_.elapsed() >= frame) {
        frame_.stop();
        drawNow();
        return;
    }
    if (!frame_.isActive())
        frame_.start(int(2 * frame - sinceDraw_.elapsed()));
}

void DrawPacer::cancel()
{
    frame_.stop();
}

void DrawPacer::frameOver()
{
    // A coarse timer may fire a little early, never a frame early.
    const qint64 left = frameMs() - sinceDraw_.elapsed();
    if (left > 0) {
        frame_.start(int(left));
        return;
    }
    drawNow();
}

void DrawPacer::drawNow()
{
    sinceDraw_.start();
    draw_();
    emit drawn();
}

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Draws at most once a frame of the screen a widget is on. Asked when the last
// drawing is a frame or more ago, it draws at once; asked sooner, it draws once
// when that frame is over, with whatever is newest by then. What was asked for
// last is always drawn: nothing stale stays on screen.
class DrawPacer : public QObject {
    Q_OBJECT
public:
    DrawPacer(QWidget* shownOn, std::function<void()> draw, QObject* parent = nullptr);

    void ask();
    // Something else was drawn meanwhile: the waiting drawing would cover it.
    void cancel();
    bool waiting() const { return frame_.isActive(); }
    int frameMs() const;
    // A frame at a screen's refresh rate, whole milliseconds rounded up so that
    // it never draws more often than the screen shows.
    static int frameMsAt(qreal refreshHz);

signals:
    void drawn();

private:
    void frameOver();
    void drawNow();

    QPointer<QWidget> shownOn_;
    std::function<void()> draw_;
    QTimer frame_;
    QElapsedTimer sinceDraw_;
};

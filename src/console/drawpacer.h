#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Draws at most once a frame of the screen a widget is on. Asked when the last
// drawing is a frame or more ago, it draws at once; asked sooner, it leaves the
// drawing to the next call a frame or more after the last drawing, or, when
// none comes, draws two frames after it. Either way with what is newest then:
// nothing stale stays on screen. The readings ask right after the next request
// went out, so a drawing never holds one up; one drawn by a timer could fall
// on the end of an answer and delay the request after it.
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

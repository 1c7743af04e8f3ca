#pragma once

#include "monitor/linkcounters.h"
#include "monitor/monitorwindow.h"
#include "monitor/trafficcapture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>

class PortLink;
class QPushButton;
class QWidget;
class SerialChannel;

// A label that keeps its width while its text changes within it, so that a
// changing count does not lay out its row again (and repaint what moves):
// the layout leaves a widget of fixed size alone, so the row fixes its height
// and the label its width, which grows when a text needs more room and fits
// the text again on refit() and when the font or style changes.
// It draws a line of plain text itself, from a layout made once per text:
// the label lays its text out again for every paint, and measuring it for
// the width cost as much again, on every table.
class SteadyLabel final : public QLabel {
public:
    using QLabel::QLabel;
    void setSteadyText(const QString& text);
    void refit() { fit(true); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit(bool exactly);
    // Whether the label shows a line of plain text the way drawn here.
    bool drawsPlainLine() const;
    // ... and it lays out as one line, so it is drawn here.
    bool drawsOneLine();
    // The text laid out as the label's painter lays it out, in its font.
    const QTextLayout& laidOut();
    QTextLayout layout_;
    bool laidOutValid_ = false;
};

// The traffic monitor and the link counters of the main window. Capturing
// runs always and costs a few copies per frame; nothing is worded, and the
// counters label changes at most a few times a second, until someone looks.
class LinkMonitor final : public QObject {
    Q_OBJECT
public:
    static constexpr int CountersRefreshMs = 200;

    // Subscribes to the channel's bytes at once: call it before anything else
    // subscribes, so that each byte is captured before the reply assembly
    // decides on the frame it completes.
    LinkMonitor(SerialChannel& channel, QWidget* window);
    ~LinkMonitor() override;

    // The window's announcements; Window is the main window class.
    template <typename Window>
    void attach(Window* window, int responseTimeoutMs);

    // The line the session talks through: its framing, and on a gateway
    // what is on the wire.
    void followLink(PortLink& link);

    QPushButton* button() const { return button_; }   // "通讯监视", for the tool strip
    QLabel* countersLabel() const { return counters_; } // for the right of the tool strip

    const LinkCounters& counters() const { return counts_; }
    TrafficCapture& capture() { return capture_; }
    MonitorWindow* monitorWindow() const { return window_; }

    void openMonitor();
    void clearCounters();
    // Sets the button's caption and the counters in the current language.
    void retranslate();

    void onRequestSent(const QByteArray& bytes, qint64 lineTimeUs);
    // Before whoever reads them takes them, so a table follows its bytes.
    void onBytesReceived(const QByteArray& bytes, qint64 lineTimeUs);
    void onTableRendered(const QByteArray& frame, qint64 lineTimeUs);
    void onReplyDiscarded(int fault, int detail);
    void onAnswerOverdue();

private:
    // The capture gained bytes or a line: an open monitor takes them in.
    void captured();
    // atOnce: a table, discard or timeout, which may show at once.
    void countersChanged(bool atOnce);
    void updateCounters();

    SerialChannel& channel_;
    PortLink* link_ = nullptr;
    QWidget* mainWindow_;
    TrafficCapture capture_;
    LinkCounters counts_;
    int responseTimeoutMs_ = 1000;
    QPushButton* button_ = nullptr;
    SteadyLabel* counters_ = nullptr;
    QPointer<MonitorWindow> window_;
    QTimer countersTimer_;
    QElapsedTimer sinceShown_;
};

template <typename Window>
void LinkMonitor::attach(Window* window, int responseTimeoutMs)
{
    responseTimeoutMs_ = responseTimeoutMs;
    connect(window, &Window::bytesReceived, this, &LinkMonitor::onBytesReceived);
    connect(window, &Window::requestSent, this, &LinkMonitor::onRequestSent);
    connect(window, &Window::tableRendered, this, &LinkMonitor::onTableRendered);
    connect(window, &Window::replyDiscarded, this, &LinkMonitor::onReplyDiscarded);
    connect(window, &Window::answerOverdue, this, &LinkMonitor::onAnswerOverdue);
}

#pragma once

#include "serial/statuslamp.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

// The status lamp 外形框1: a circle whose fill is the lamp state it holds. Its
// accessible name says the state in words and follows the language; its
// tooltip and description (the faults) are the window's status notes.
class LampWidget final : public QWidget, public StatusLamp {
    Q_OBJECT
public:
    // Red stands for more than one state: a request or command under way, or
    // no way to send one. Whoever turns the lamp red can say which.
    enum class RedMeaning {
        AwaitingAnswer, // the request went out (or waits behind one that did)
        NoAnswer,       // the last request went unanswered for the response timeout
        OpenFailed,     // the last connect could not open the port
        LineLost,       // the port went away while open (an adapter unplugged)
        NotConnected,   // the port is closed: nothing went out
    };

    explicit LampWidget(QWidget* parent = nullptr);

    std::uint32_t colour() const override { return colour_; }
    // Red set this way is a request under way.
    void setColour(std::uint32_t colour) override;
    void setRed(RedMeaning meaning);
    RedMeaning redMeaning() const { return red_; }
    // While held, a change of colour is not painted: turning green as an
    // answer's first bytes come would paint while its last ones are due.
    // Releasing paints what the lamp holds by then.
    void setPaintHeld(bool held);
    // The colour painted last (or about to be).
    std::uint32_t shownColour() const { return paintedColour_; }

    // 0x00BBGGRR as the toolkit's colour.
    static QColor toQColor(std::uint32_t colour);

    // The state a colour stands for, in the current language.
    static QString stateText(std::uint32_t colour, RedMeaning red = RedMeaning::AwaitingAnswer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void hold(std::uint32_t colour, RedMeaning red);
    void retranslate();

    std::uint32_t colour_ = LampBlack;
    // The circle of each colour shown so far, at this size and pixel ratio.
    QHash<std::uint32_t, QPixmap> drawn_;
    qreal drawnRatio_ = 0;
    QSize drawnSize_;
    RedMeaning red_ = RedMeaning::AwaitingAnswer;
    bool paintHeld_ = false;
    std::uint32_t paintedColour_ = LampBlack; // the colour of the last update asked for
};

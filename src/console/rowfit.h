#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

// One row of controls at fixed places. Each control keeps its own place and size
// while its text fits; a control whose text does not fit is widened, and the
// controls to its right move only as far as they must to stay clear of it.
// apply() starts from the places given, so a change of language or font can
// make room and give it back.
class RowFit {
public:
    // Adds the next control from the left, at its place now.
    void add(QWidget* control);
    void apply();

    // The width a control's text needs, frame and margins included (0 for one without text).
    static int neededWidth(const QWidget* control);

private:
    struct Place {
        QPointer<QWidget> control;
        QRect rect;
    };
    std::vector<Place> places_;
};

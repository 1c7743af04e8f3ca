#pragma once

// The real window, offscreen, connected to a simulated meter through COM1.
// The settings live under XDG_CONFIG_HOME, which the test's main() points at a
// temporary folder before anything reads it.

#include "app/appstate.h"
#include "console/mainwindow.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class WindowRig {
public:
    // Call first thing in main(), before the application object exists.
    static void useTemporaryConfig();

    explicit WindowRig(const QString& device);
    ~WindowRig();

    // Selects COM1 and clicks the connect button; true when the lamp is green.
    bool connectMeter();
    // Types the seconds and ticks the automatic-reading box, as an operator would.
    void startAutoRead(const QString& seconds);
    // Qt paints large areas on a pool of threads that it starts when a paint
    // needs them (each with a descriptor) and ends after 30 s idle: started
    // all at once here, before a count of descriptors, so that a later paint
    // of a larger area is not counted as the program's.
    static void startPaintThreads();

    AppState state;
    std::unique_ptr<MainWindow> window;
};

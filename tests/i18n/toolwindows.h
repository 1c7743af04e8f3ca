#pragma once

#include "consoletest.h"
#include "ptypeer.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// One run of the program with every window the tool strip's buttons open,
// each opened by its button as the operator would, against a peer on a
// pseudo-terminal standing in for the meter:
// - the trend window, after a reading;
// - the traffic monitor, with the lines of that traffic;
// - the meter finder, after a search it refused because the window holds the port;
// - the restore dialog, after writing a file's registers (one clamped to its
//   limit) from a file of another meter (the serial warning shows);
// - the message that refused a broken file;
// - the restore and backup file dialogs, left open.
// The language is chosen before the window opens, as the setting does.
class ToolWindowsRun {
public:
    explicit ToolWindowsRun(const QString& language);

    // Opens them all. A failure is reported through QTest (check
    // QTest::currentTestFailed() after the call).
    void openAll();

    // The windows above, shown; the main window is not among them.
    QList<QWidget*> windows() const;
    MainWindow* mainWindow() const { return console->window.get(); }

    QTemporaryDir folder;
    PtyPeer peer;
    std::unique_ptr<Console> console;
};

// Every object name the windows of a run go by.
QStringList toolWindowNames();

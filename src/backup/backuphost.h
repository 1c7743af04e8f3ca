#pragma once

#include <QString>

class LineSession;
class QPushButton;
class QWidget;
struct AppState;

// What backup and restore need of the program they run in: the line, the
// register map, where files go, and a say over the controls that would cut
// into a run. The window is one such host.
class BackupHost {
public:
    virtual ~BackupHost() = default;

    virtual LineSession& session() const = 0;
    // The register map (limits, remarks, decimals) tables are rendered with.
    virtual AppState& state() const = 0;
    // Dialogs and messages open over this; its language changes are followed.
    virtual QWidget* hostWindow() = 0;
    // Puts a button where the host keeps its tools.
    virtual void addToolButton(QPushButton* button) = 0;
    // The folder files are suggested in.
    virtual QString saveFolder() const = 0;
    // The device ID and the port as the operator chose them, for a file's header.
    virtual QString deviceIdText() const = 0;
    virtual int portNumber() const = 0;
    virtual QString portDevice() const = 0;
    // Register 0 was written: requests go to this device ID from now on.
    virtual void followDeviceAddress(int deviceId) = 0;
    // While paused nothing of the host's own (automatic reads, edits, the
    // connection) goes out; resuming reads the table afresh.
    virtual void setReadingPaused(bool paused) = 0;
};

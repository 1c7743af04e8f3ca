#pragma once

#include <QString>

// What the operator chose as the line: a COM number (through the settings'
// [ports] mapping on Linux, the Windows port itself there), a device path, or
// a network address. One parser for every front end.
struct PortAddress {
    enum class Kind {
        Invalid,
        ComNumber,   // "3", "COM3", "com3"
        Device,      // "/dev/ttyUSB0", "/dev/serial/by-id/...", "\\.\COM12"
        ModbusTcp,   // "tcp://host:502"
        RtuOverTcp,  // "rtu+tcp://host:4001"
    };

    Kind kind = Kind::Invalid;
    int comNumber = 0; // 1 and up, for ComNumber
    QString device;    // for Device
    QString host;      // for the network kinds
    int port = 0;      // for the network kinds; 502 when tcp:// names none

    static PortAddress parse(const QString& text);
    bool isNetwork() const { return kind == Kind::ModbusTcp || kind == Kind::RtuOverTcp; }
};

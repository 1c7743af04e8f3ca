#pragma once

#include <QString>

class QSettings;

// The device that COM number n names: "COMn" on Windows (unless the mapping
// ports/COMn names a network address); elsewhere the mapping ports/COMn of the
// settings store when present, else /dev/ttyUSB<n-1>.
QString portDeviceName(int comNumber, const QSettings& settings);

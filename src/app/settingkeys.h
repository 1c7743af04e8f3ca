#pragma once

// The remembered settings, by the paths the settings store takes
// (Software\QRVL_PM4\<value>, the value in [General] of QRVL_PM4.conf).
namespace SettingKeys {

inline constexpr const char* DeviceId = "Software\\QRVL_PM4\\Modbus_id";
inline constexpr const char* ComNumber = "Software\\QRVL_PM4\\Modbus_com";
inline constexpr const char* Password = "Software\\QRVL_PM4\\meterPassword";
// Microseconds of silence before each request beyond the line's 3.5
// characters, for meters that need a longer gap between frames.
inline constexpr const char* FrameGapUs = "Software\\QRVL_PM4\\frameGapUs";
// The meters polled on the line, with their names (multimeter/meterlist.h).
inline constexpr const char* Meters = "Software\\QRVL_PM4\\meters";
// The window's baud rate (its text), seconds box and whether automatic
// reading was on, as the operator left them.
inline constexpr const char* BaudRate = "Software\\QRVL_PM4\\baudRate";
inline constexpr const char* RefreshSeconds = "Software\\QRVL_PM4\\refreshSeconds";
inline constexpr const char* AutoRead = "Software\\QRVL_PM4\\autoRead";

} // namespace SettingKeys

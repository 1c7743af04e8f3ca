#pragma once

#include <QByteArray>

// CRC-16/MODBUS worked bit by bit, apart from the program's table: frames a
// test builds or checks get their CRC from here, low byte first.
inline QByteArray withBitwiseCrc(QByteArray body)
{
    quint16 crc = 0xFFFF;
    for (const char c : body) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    body.append(char(crc & 0xFF));
    body.append(char(crc >> 8));
    return body;
}

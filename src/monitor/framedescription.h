#pragma once

#include "modbus/framedecoder.h"

#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>

struct TrafficFrame;

// The words and columns of a monitor line, translated. Only lines that are
// shown or saved are worded.
class FrameDescription {
    Q_DECLARE_TR_FUNCTIONS(FrameDescription)
public:
    static QString time(const TrafficFrame& frame);
    static QString direction(const TrafficFrame& frame);
    // The device a frame is for or from; empty for what goes to the whole
    // line (the text commands) or names none.
    static QString device(const TrafficFrame& frame, const DecodedFrame& decoded);
    // The bytes in hex, at most `most` of them, then "…" when there are more.
    static QString hex(const TrafficFrame& frame, std::size_t most = SIZE_MAX);
    static QString describe(const TrafficFrame& frame, const DecodedFrame& decoded);
    static bool isError(const TrafficFrame& frame, const DecodedFrame& decoded);
    // One line per frame as saved and printed: time, direction, device,
    // bytes and meaning, tab-separated.
    static QString line(const TrafficFrame& frame);

    // The standard names of the Modbus exception codes ("非法数据地址").
    static QString exceptionName(int code);
    // A register's name from its remark ("电压上限值"), empty when it has none.
    static QString registerName(int address);

private:
    static QString describeRtu(const TrafficFrame& frame, const DecodedFrame& decoded);
};

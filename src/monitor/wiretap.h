#pragma once

#include "monitor/trafficcapture.h"

#include <functional>

class PortLink;
class QObject;

// The framing of the line the link opened last: a serial line, or a gateway's.
LineFraming lineFramingOf(const PortLink& link);

// Gives the capture, fed the session's frames, what the link puts on the
// wire besides: on Modbus TCP the MBAP frames and the answers it dropped.
// changed runs when that added a line. Ends with context.
void tapWire(PortLink& link, TrafficCapture& capture, QObject* context, std::function<void()> changed = {});

#pragma once

#include <functional>

// Lets a test act on the reader thread just before the purge that precedes
// every write, with the device's native handle: the only way to leave bytes
// waiting in the driver at that moment. Never set by the program.
namespace SerialChannelTestHook {
void setBeforeWritePurge(std::function<void(long long handle)> hook);
}

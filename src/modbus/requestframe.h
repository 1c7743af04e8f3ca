#pragma once

#include <cstdint>
#include <vector>

struct AppState;

// Both builders replace state.RequestFrame (8 bytes) and state.CrcInput (6 bytes) whole.
// deviceId is textToInt of the device-ID text shown; only its low 8 bits go out.
void buildReadRequest(AppState& state, std::int32_t deviceId);
void buildWriteRequest(AppState& state, std::int32_t deviceId, std::int32_t editRow, std::int32_t editValue);

// The 8-byte read request for deviceId, built as buildReadRequest builds it, for
// a master that keeps no AppState of its own (the meter finder).
std::vector<std::uint8_t> readRequestFor(std::int32_t deviceId);

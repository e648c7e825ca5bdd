#pragma once

#include "framework/Common/Internals/VLTable.hpp"

#include <cstdint>

// Sends `table` to a unit of one wave table: its size first (`setupWaveform`), then every
// point in order from index 0 (`setWaveformValue`). Control thread.
template <class Unit>
void sendWaveform(Unit& unit, const VLTable& table) {
    unit.setupWaveform(static_cast<std::uint32_t>(table.count()));
    for (int i = 0; i < table.count(); ++i) unit.setWaveformValue(table[i], static_cast<std::uint32_t>(i));
}

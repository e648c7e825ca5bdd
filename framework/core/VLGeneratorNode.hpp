#pragma once

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLTable.hpp"
#include "framework/core/VLNodeKit.hpp"

#include <cstdint>
#include <memory>
#include <string>

// The generator form of the kit's node: a node without input whose unit is instantiated
// with nothing connected, whose tables (if any) reach the unit inside the instantiation's
// completion, before the row values, and whose construction messages name the node's
// source file and initialiser (`VLNodeLogSite`). Control thread.
template <class Self, class Unit>
class VLGeneratorNode : public VLParameterNode<Self, Unit> {
protected:
    using VLParameterNode<Self, Unit>::VLParameterNode;

    // Registers and instantiates the unit, runs `upload(unit)` in the completion and sends
    // every row's value at once; true with a unit and its tree, otherwise false after
    // logging "Parameter Tree Failed" at `site`.
    template <class Upload>
    bool instantiateGenerator(const VLNodeLogSite& site, Upload&& upload) {
        if (this->instantiate(nullptr, std::forward<Upload>(upload), site)) return true;
        VLNodeLog(site, "Parameter Tree Failed");
        return false;
    }
    bool instantiateGenerator(const VLNodeLogSite& site) {
        return instantiateGenerator(site, [](Unit&) {});
    }

    // Sends one table as the unit's single waveform: its size, then every point in order.
    static void uploadWaveform(Unit& unit, const VLTable& table) {
        unit.setupWaveform(static_cast<std::uint32_t>(table.count()));
        for (int i = 0; i < table.count(); ++i) unit.setWaveformValue(table[i], static_cast<std::uint32_t>(i));
    }
};

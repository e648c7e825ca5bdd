#pragma once

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/core/VLAudioUnitBase.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

#include <memory>

// The instantiation step every node backed by its own unit runs after registering
// its unit class: instantiate a unit of the description; in the completion (which
// holds the node weakly and the input strongly) attach the unit to the engine, make
// it the node's unit and platform node, and connect `input` to the node's next
// input bus (the input keeps its other connections). Returns the unit when it is a
// `UnitType`, else null. Control thread.
template <class UnitType>
std::shared_ptr<UnitType> instantiateNodeUnit(const std::shared_ptr<VLNode>& node,
                                              const AudioComponentDescription& description,
                                              const std::shared_ptr<VLOutput>& input) {
    std::weak_ptr<VLNode> weakNode = node;
    std::shared_ptr<UnitType> internalAU;
    AVAudioUnit::instantiate(description, 0, [&](std::shared_ptr<AVAudioUnit> avUnit, std::optional<Error>) {
        if (!avUnit) return;
        VLManager::engine()->attach(avUnit);
        auto self = weakNode.lock();
        if (!self) {
            VLLog(std::string("Error: self is nil"));
            return;
        }
        self->setAvAudioUnit(avUnit);
        self->setAvAudioNode(avUnit);
        internalAU = std::dynamic_pointer_cast<UnitType>(avUnit->auAudioUnit());
        if (input) {
            if (auto destination = std::dynamic_pointer_cast<VLInput>(self))
                input->connect(destination, destination->nextInputBus());
        }
    });
    return internalAU;
}

// Sends a node's new setting to its unit: through `parameter` (when the tree has
// it) once the unit is set up, else straight to the kernel at `address`. Nothing
// without a unit. Control thread.
inline void pushNodeParameter(VLAudioUnitBase* unit, const std::shared_ptr<AUParameter>& parameter,
                              AUParameterAddress address, double value) {
    if (!unit) return;
    if (unit->isSetUp()) {
        if (parameter) parameter->setValue(static_cast<AUValue>(value));
    } else {
        unit->setParameterImmediatelyWithAddress(address, static_cast<float>(value));
    }
}

#pragma once

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/core/VLAudioUnitBase.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

#include <memory>
#include <string>
#include <string_view>

// Where a node's construction messages name themselves: the node's source file, the
// initialiser's signature and the line. An empty function names the caller of the kit.
struct VLNodeLogSite {
    std::string_view file;
    std::string_view function;
    int line = 0;
};

// Writes `message` at `site` (through `VLLog`'s switch), or at the kit's own call site
// when the site names no function. Control thread.
#define VLNodeLog(site, message)                                                                            \
    ((site).function.empty() ? VLLog(std::string(message))                                                  \
                             : VLLogWrite((site).file, (site).function, (site).line, VLLogCategory::general(), \
                                          OSLogType::info, std::string(message)))

// The instantiation step every node backed by its own unit runs after registering
// its unit class: instantiate a unit of the description; in the completion (which
// holds the node weakly and the input strongly) attach the unit to the engine, make
// it the node's unit and platform node, connect `input` to the node's next input
// bus (the input keeps its other connections) and run `prepare(unit)` on a unit of
// `UnitType` (a generator's table upload). "Error: self is nil" is written at `site`.
// Returns the unit when it is a `UnitType`, else null. Control thread.
//
// A completion that runs after this call has returned (a platform that delivers later)
// finds the node gone ("Error: self is nil") or sets its unit and connects its input; it
// runs no `prepare`, whose state belonged to the call, and the node's call has already
// answered without a unit.
template <class UnitType, class Prepare>
std::shared_ptr<UnitType> instantiateNodeUnit(const std::shared_ptr<VLNode>& node,
                                              const AudioComponentDescription& description,
                                              const std::shared_ptr<VLOutput>& input, Prepare&& prepare,
                                              const VLNodeLogSite& site = {}) {
    struct Call {
        bool returned = false;
        std::shared_ptr<UnitType> unit;
    };
    const auto call = std::make_shared<Call>();
    auto* const prepareStep = &prepare;
    const VLNodeLogSite logSite = site;
    std::weak_ptr<VLNode> weakNode = node;
    AVAudioUnit::instantiate(description, 0, [call, prepareStep, logSite, weakNode, input](
                                                 std::shared_ptr<AVAudioUnit> avUnit, std::optional<Error>) {
        if (!avUnit) return;
        VLManager::engine()->attach(avUnit);
        auto self = weakNode.lock();
        if (!self) {
            VLNodeLog(logSite, "Error: self is nil");
            return;
        }
        self->setAvAudioUnit(avUnit);
        self->setAvAudioNode(avUnit);
        auto internalAU = std::dynamic_pointer_cast<UnitType>(avUnit->auAudioUnit());
        if (input) {
            if (auto destination = std::dynamic_pointer_cast<VLInput>(self))
                input->connect(destination, destination->nextInputBus());
        }
        if (call->returned) return;
        call->unit = internalAU;
        if (internalAU) (*prepareStep)(*internalAU);
    });
    call->returned = true;
    return call->unit;
}

// The step above with nothing to prepare. Control thread.
template <class UnitType>
std::shared_ptr<UnitType> instantiateNodeUnit(const std::shared_ptr<VLNode>& node,
                                              const AudioComponentDescription& description,
                                              const std::shared_ptr<VLOutput>& input) {
    return instantiateNodeUnit<UnitType>(node, description, input, [](UnitType&) {});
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

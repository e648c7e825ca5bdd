/*
 * Pairs a graph node with its platform node or unit and moves that object in and out of the shared
 * engine. Connections are read back from the engine whenever they are needed, so adding one means
 * fetching the list, extending it and writing it whole.
 */
#include "framework/Common/Nodes/VLNode.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"

VLNode::VLNode() : avAudioNode_(std::make_shared<AVAudioNode>()) {}

VLNode::VLNode(std::shared_ptr<AVAudioNode> avAudioNode, bool attach) : avAudioNode_(std::move(avAudioNode)) {
    // Tests the member because the parameter has already been moved from.
    if (attach && avAudioNode_) VLManager::engine()->attach(avAudioNode_);
}

// The unit fills both members, so avAudioNode() and avAudioUnitOrNode() return the same object.
VLNode::VLNode(std::shared_ptr<AVAudioNode> avAudioUnit, bool attach, UnitTag)
    : avAudioNode_(avAudioUnit), avAudioUnit_(avAudioUnit) {
    if (attach && avAudioUnit_) VLManager::engine()->attach(avAudioUnit_);
}

std::shared_ptr<VLNode> VLNode::withAvAudioUnit(std::shared_ptr<AVAudioNode> avAudioUnit, bool attach) {
    // Plain new is used because make_shared cannot reach the protected constructor.
    return std::shared_ptr<VLNode>(new VLNode(std::move(avAudioUnit), attach, UnitTag{}));
}

VLNode::~VLNode() = default;

void VLNode::detach() {
    auto node = avAudioUnitOrNode();
    if (node && node->engine()) VLManager::engine()->detach(node);
}

void VLNode::disconnect(const std::vector<std::shared_ptr<AVAudioNode>>& nodes) { VLManager::detach(nodes); }

void VLNode::addConnectionPoint(const std::shared_ptr<VLNode>& node, int bus) {
    if (!node || bus < 0) return;
    auto points = connectionPoints();
    points.emplace_back(node->avAudioUnitOrNode(), static_cast<AVAudioNodeBus>(bus));
    VLManager::connect(outputNode(), points, 0, VLSettings::audioFormat());
}

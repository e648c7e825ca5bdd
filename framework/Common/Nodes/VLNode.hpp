#pragma once

#include "framework/Common/Nodes/VLOutput.hpp"

#include <memory>
#include <vector>

// The base of every audio-graph node: it owns the platform node that carries its
// audio (and, for a node backed by a unit, the platform unit) and attaches and
// detaches it. The engine holds the connections; a node keeps none of its own.
// Destroying a node detaches nothing; `detach()` does. Control thread.
class VLNode : public virtual VLOutput {
public:
    // A placeholder plain platform node that belongs to no engine.
    VLNode();
    // The given platform node; attached to `VLManager::engine()` when `attach` is true.
    VLNode(std::shared_ptr<AVAudioNode> avAudioNode, bool attach);
    // The given platform unit as both unit and node; attached when `attach` is true.
    static std::shared_ptr<VLNode> withAvAudioUnit(std::shared_ptr<AVAudioNode> avAudioUnit, bool attach);
    ~VLNode() override;

    virtual std::shared_ptr<AVAudioNode> avAudioNode() const { return avAudioNode_; }
    virtual void setAvAudioNode(std::shared_ptr<AVAudioNode> node) { avAudioNode_ = std::move(node); }
    virtual std::shared_ptr<AVAudioNode> avAudioUnit() const { return avAudioUnit_; }
    virtual void setAvAudioUnit(std::shared_ptr<AVAudioNode> unit) { avAudioUnit_ = std::move(unit); }

    // The unit when there is one, otherwise the node.
    virtual std::shared_ptr<AVAudioNode> avAudioUnitOrNode() const {
        auto unit = avAudioUnit();
        return unit ? unit : avAudioNode();
    }
    std::shared_ptr<AVAudioNode> outputNode() const override { return avAudioUnitOrNode(); }

    // Detaches `avAudioUnitOrNode()` from `VLManager::engine()` when it belongs to an engine.
    virtual void detach();
    // The same as `detach()`.
    void disconnect() { detach(); }
    // Detaches each node that belongs to an engine; the receiver is not touched.
    void disconnect(const std::vector<std::shared_ptr<AVAudioNode>>& nodes);
    // Adds a connection from this node's output to the node's input bus, keeping
    // this node's other connections.
    void addConnectionPoint(const std::shared_ptr<VLNode>& node, int bus);

protected:
    struct UnitTag {};
    VLNode(std::shared_ptr<AVAudioNode> avAudioUnit, bool attach, UnitTag);

private:
    std::shared_ptr<AVAudioNode> avAudioNode_;
    std::shared_ptr<AVAudioNode> avAudioUnit_;
};

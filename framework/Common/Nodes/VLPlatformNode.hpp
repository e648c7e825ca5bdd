#pragma once

#include "framework/Common/Nodes/VLInput.hpp"

// A platform engine node seen through the connection interfaces: its output
// node and its input node are the platform node itself. Control thread.
class VLPlatformNode : public VLInput {
public:
    explicit VLPlatformNode(std::shared_ptr<AVAudioNode> node) : node_(std::move(node)) {}

    // The platform node wrapped for connecting.
    static std::shared_ptr<VLPlatformNode> of(std::shared_ptr<AVAudioNode> node) {
        return std::make_shared<VLPlatformNode>(std::move(node));
    }

    std::shared_ptr<AVAudioNode> outputNode() const override { return node_; }
    const std::shared_ptr<AVAudioNode>& node() const { return node_; }

private:
    std::shared_ptr<AVAudioNode> node_;
};

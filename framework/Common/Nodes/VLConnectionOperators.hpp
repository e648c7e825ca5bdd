#pragma once

#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLPlatformNode.hpp"

#include <concepts>
#include <memory>
#include <vector>

// The short form for building a graph: `source >> destination` connects the
// source's output to the destination's next input, keeping the source's other
// connections, and yields the destination, so `a >> b >> c` chains left to
// right. Platform nodes stand on either side as themselves. Control thread.

namespace vlconnect {
inline std::shared_ptr<VLOutput> asOutput(const std::shared_ptr<VLOutput>& o) { return o; }
inline std::shared_ptr<VLOutput> asOutput(const std::shared_ptr<AVAudioNode>& n) { return VLPlatformNode::of(n); }
} // namespace vlconnect

template <class L, class R>
    requires std::derived_from<L, VLOutput> && std::derived_from<R, VLInput>
std::shared_ptr<R> operator>>(const std::shared_ptr<L>& left, const std::shared_ptr<R>& right) {
    if (left) left->connect(std::static_pointer_cast<VLInput>(right));
    return right;
}

template <class R>
    requires std::derived_from<R, VLInput>
std::shared_ptr<R> operator>>(const std::shared_ptr<AVAudioNode>& left, const std::shared_ptr<R>& right) {
    VLPlatformNode::of(left)->connect(std::static_pointer_cast<VLInput>(right));
    return right;
}

template <class L>
    requires std::derived_from<L, VLOutput>
std::shared_ptr<VLPlatformNode> operator>>(const std::shared_ptr<L>& left, const std::shared_ptr<AVAudioNode>& right) {
    auto destination = VLPlatformNode::of(right);
    if (left) left->connect(std::static_pointer_cast<VLInput>(destination));
    return destination;
}

// Source to a list of destinations: one write, each destination's next input.
template <class L>
    requires std::derived_from<L, VLOutput>
std::vector<std::shared_ptr<VLInput>> operator>>(const std::shared_ptr<L>& left,
                                                 const std::vector<std::shared_ptr<VLInput>>& right) {
    if (left) left->connect(right);
    return right;
}

// A list of sources into one destination: one after the other, each on its own next input.
template <class L, class R>
    requires std::derived_from<L, VLOutput> && std::derived_from<R, VLInput>
std::shared_ptr<R> operator>>(const std::vector<std::shared_ptr<L>>& left, const std::shared_ptr<R>& right) {
    for (const auto& source : left)
        if (source) source->connect(std::static_pointer_cast<VLInput>(right));
    return right;
}

// Source to a named input bus.
template <class L>
    requires std::derived_from<L, VLOutput>
std::shared_ptr<VLInput> operator>>(const std::shared_ptr<L>& left, const std::shared_ptr<VLInputConnection>& right) {
    if (!left) return right ? right->node : nullptr;
    return left->connect(right);
}

// Source to a list of named input buses.
template <class L>
    requires std::derived_from<L, VLOutput>
std::vector<std::shared_ptr<VLInput>> operator>>(const std::shared_ptr<L>& left,
                                                 const std::vector<std::shared_ptr<VLInputConnection>>& right) {
    if (!left) return {};
    return left->connectToInputs(right);
}

// Source to a platform connection point.
template <class L>
    requires std::derived_from<L, VLOutput>
void operator>>(const std::shared_ptr<L>& left, const AVAudioConnectionPoint& right) {
    if (left) left->connect(right);
}

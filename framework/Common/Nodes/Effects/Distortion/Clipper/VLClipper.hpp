#pragma once

#include "framework/Common/Nodes/Effects/Distortion/Clipper/VLClipperAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The clipper node: a smooth clip of every channel to plus or minus `limit`; `stop()` and
// `bypass()` pass the input through. Control thread.
class VLClipper : public VLEffectNode<VLClipper, VLClipperAudioUnit> {
    using Row = VLClipperParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:limit:)";
    static constexpr const char* kClassName = "VLClipper";

    // Effect "clip" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static constexpr double defaultLimit = defaultValue(Row::limit);
    static constexpr ClosedRange<double> limitRange = range(Row::limit);

    // A clipper fed by `input` when given.
    static std::shared_ptr<VLClipper> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                             double limit = defaultLimit);

    const std::shared_ptr<AUParameter>& limitParameter() const noexcept { return parameter(Row::limit); }

    double limit() const noexcept { return value(Row::limit); }
    void setLimit(double v) { setValue(Row::limit, v); }

private:
    friend class VLEffectNode<VLClipper, VLClipperAudioUnit>;
    using VLEffectNode::VLEffectNode;
};

#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Offline/OfflineRender/VLOfflineRenderAudioUnit.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

// A node that passes its input through in the engine's cycles and renders the graph that
// feeds it, as fast as the processor allows, into a file or a buffer on the caller's
// thread while the engine runs. Typical use: connect the graph to it and it towards the
// output, start the engine, optionally turn internal rendering off, then render from a
// thread other than the render thread. Control thread, except the renders (any thread but
// the render thread).
class VLOfflineRenderNode : public VLNode, public VLInput, public VLComponent<VLOfflineRenderNode, VLOfflineRenderAudioUnit> {
public:
    static constexpr const char* kClassName = "VLOfflineRenderNode";

    // Effect "mnrn" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A node fed by `input` (when given).
    static std::shared_ptr<VLOfflineRenderNode> create(const std::shared_ptr<VLOutput>& input = nullptr);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<VLOfflineRenderAudioUnit>& internalAU() const noexcept { return internalAU_; }

    // False without a unit.
    bool internalRenderEnabled() const;
    void setInternalRenderEnabled(bool enabled);

    // Renders `duration` seconds into a file at `url` (see the unit). Fails without a unit.
    std::expected<void, Error> renderToURL(const std::filesystem::path& url, double duration,
                                           const std::optional<AVAudioSettings>& settings = std::nullopt);
    // Renders `duration` seconds into a new buffer. Fails without a unit.
    std::expected<std::shared_ptr<AVAudioPCMBuffer>, Error> renderToBuffer(double duration);

private:
    VLOfflineRenderNode() = default;

    std::shared_ptr<VLOfflineRenderAudioUnit> internalAU_;
};

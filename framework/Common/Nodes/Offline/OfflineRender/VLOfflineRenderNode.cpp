/*
 * Wraps the offline render unit in a node: creation registers the component, instantiates the unit
 * with the optional input and hands it the platform node that hosts it. The render calls and the
 * internal rendering flag are forwarded to that unit. When no unit could be made the node is still
 * returned; its renders then give an error, the flag reads false and setting it does nothing.
 */
#include "framework/Common/Nodes/Offline/OfflineRender/VLOfflineRenderNode.hpp"

#include "framework/core/VLAudioUnitNode.hpp"

namespace {

Error noUnit() {
    return Error::withDescription(VLOfflineRenderAudioUnit::kErrorDomain, 1, "VLOfflineRenderNode has no unit");
}

} // namespace

const AudioComponentDescription& VLOfflineRenderNode::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("mnrn");
    return description;
}

std::shared_ptr<VLOfflineRenderNode> VLOfflineRenderNode::create(const std::shared_ptr<VLOutput>& input) {
    registerComponent();
    std::shared_ptr<VLOfflineRenderNode> node(new VLOfflineRenderNode());
    node->internalAU_ = instantiateNodeUnit<VLOfflineRenderAudioUnit>(node, ComponentDescription(), input);
    // The unit keeps its host node weakly and renders the upstream through it, so it must know the
    // node before the first offline render.
    if (node->internalAU_) node->internalAU_->setHostNode(node->avAudioUnit());
    else VLLog("Error: AVAudioUnit is nil");
    return node;
}

bool VLOfflineRenderNode::internalRenderEnabled() const {
    return internalAU_ && internalAU_->internalRenderEnabled();
}

void VLOfflineRenderNode::setInternalRenderEnabled(bool enabled) {
    if (internalAU_) internalAU_->setInternalRenderEnabled(enabled);
}

std::expected<void, Error> VLOfflineRenderNode::renderToURL(const std::filesystem::path& url, double duration,
                                                            const std::optional<AVAudioSettings>& settings) {
    if (!internalAU_) return std::unexpected(noUnit());
    return internalAU_->renderToFile(url, duration, settings);
}

std::expected<std::shared_ptr<AVAudioPCMBuffer>, Error> VLOfflineRenderNode::renderToBuffer(double duration) {
    if (!internalAU_) return std::unexpected(noUnit());
    return internalAU_->renderToBuffer(duration);
}

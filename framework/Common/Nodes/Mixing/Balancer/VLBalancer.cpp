/*
 * Builds a two-input unit and wires its second input without disturbing the comparator's existing
 * routing. `create` registers the component, instantiates the unit with the input, then adds the
 * comparator's connection; the toggle methods pass through to the unit and do nothing without one.
 */
#include "framework/Common/Nodes/Mixing/Balancer/VLBalancer.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

const AudioComponentDescription& VLBalancer::ComponentDescription()
{
    static const AudioComponentDescription description = mixerComponentDescription("blnc");
    return description;
}

std::shared_ptr<VLBalancer> VLBalancer::create(const std::shared_ptr<VLOutput>& input,
                                               const std::shared_ptr<VLOutput>& comparator)
{
    registerComponent();
    std::shared_ptr<VLBalancer> node(new VLBalancer());
    node->internalAU_ = instantiateNodeUnit<VLBalancerAudioUnit>(node, ComponentDescription(), input);
    auto self = node->avAudioNode();
    if (comparator && self) {
        // The comparator keeps every connection it has and feeds bus 1 besides.
        const auto source = comparator->outputNode();
        // Connecting to a list of points replaces the source's earlier connections, so the present
        // ones are collected first. A comparator already feeding one mixer ends up with two
        // points: that mixer and bus 1 here. A source outside an engine has none to collect.
        std::vector<AVAudioConnectionPoint> points;
        if (source && source->engine()) points = VLManager::engine()->outputConnectionPoints(source, 0);
        points.push_back(AVAudioConnectionPoint{self, 1});
        VLManager::connect(source, points, 0, VLSettings::audioFormat());
    }
    return node;
}

bool VLBalancer::isStarted() const { return internalAU_ && internalAU_->isPlaying(); }

void VLBalancer::start()
{
    if (internalAU_) internalAU_->start();
}

void VLBalancer::stop()
{
    if (internalAU_) internalAU_->stop();
}

/*
 * Creates a tester node around its own audio unit and forwards the digest, start and stop calls to
 * it. `create` registers the component before asking for a unit, then gives the unit its sample
 * count. The later calls check for a missing unit, so a node whose unit could not be made stays
 * usable.
 */
#include "framework/Common/Internals/Testing/VLTester.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

#include <limits>

const AudioComponentDescription& VLTester::ComponentDescription()
{
    static const AudioComponentDescription description = effectComponentDescription("tstr");
    return description;
}

std::shared_ptr<VLTester> VLTester::create(const std::shared_ptr<VLOutput>& input, std::int64_t samples)
{
    registerComponent();
    std::shared_ptr<VLTester> node(new VLTester(samples));
    // Null when there is no input or it is not a VLToggleable.
    node->testedNode_ = std::dynamic_pointer_cast<VLToggleable>(input);
    node->internalAU_ = instantiateNodeUnit<VLTesterAudioUnit>(node, ComponentDescription(), input);
    if (node->internalAU_) {
        if (samples < 0 || samples > std::numeric_limits<std::int32_t>::max()) {
            VLLog(std::string("VLTester sample count out of range:"), samples);
            node->internalAU_->setSamples(0);
            // Zeroed along with the unit's count, so `isStarted` answers false for a refused
            // count.
            node->totalSamples_ = 0;
        } else {
            node->internalAU_->setSamples(static_cast<std::int32_t>(samples));
        }
    }
    return node;
}

std::string VLTester::MD5() const { return internalAU_ ? internalAU_->md5() : std::string(); }

bool VLTester::isStarted() const
{
    return internalAU_ && static_cast<std::int64_t>(internalAU_->samples()) < totalSamples_;
}

void VLTester::start()
{
    if (internalAU_) internalAU_->start();
}

void VLTester::stop()
{
    if (internalAU_) internalAU_->stop();
}

#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/Testing/VLTesterAudioUnit.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <cstdint>
#include <memory>
#include <string>

// A node that fingerprints audio: it collects a fixed number of samples from its input and
// gives their MD5 digest as text. Its output is silent. Control thread.
class VLTester : public VLNode, public VLInput, public VLComponent<VLTester, VLTesterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLTester";

    // Effect "tstr" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A tester of `samples` samples fed by `input`; counts outside 0 to 2^31 - 1 collect nothing.
    static std::shared_ptr<VLTester> create(const std::shared_ptr<VLOutput>& input, std::int64_t samples);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }

    const std::shared_ptr<VLTesterAudioUnit>& internalAU() const noexcept { return internalAU_; }
    // The input when it can be started and stopped.
    const std::shared_ptr<VLToggleable>& testedNode() const noexcept { return testedNode_; }
    std::int64_t totalSamples() const noexcept { return totalSamples_; }

    // The digest: 32 lower-case hexadecimal digits; empty without a unit.
    std::string MD5() const;
    // True while samples remain to be collected; false without a unit.
    bool isStarted() const;
    void start();
    void stop();

private:
    explicit VLTester(std::int64_t samples) : totalSamples_(samples) {}

    std::shared_ptr<VLTesterAudioUnit> internalAU_;
    std::shared_ptr<VLToggleable> testedNode_;
    std::int64_t totalSamples_;
};

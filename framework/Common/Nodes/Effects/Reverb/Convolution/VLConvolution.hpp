#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Effects/Reverb/Convolution/VLConvolutionAudioUnit.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <filesystem>
#include <memory>

// The convolution reverb node: convolves its input with the impulse response of an audio
// file (mono or stereo, read as one channel at the engine's rate, at most
// kMaximumResponseSeconds long). As soon as its unit exists it sets the partition length,
// reads the file into the kernel's table, builds the engine and starts. It has no
// parameters. Control thread.
class VLConvolution : public VLNode,
                      public VLInput,
                      public VLToggleable,
                      public VLComponent<VLConvolution, VLConvolutionAudioUnit> {
public:
    static constexpr const char* kClassName = "VLConvolution";
    static constexpr double kMaximumResponseSeconds = 30.0;

    // Effect "conv" of manufacturer "VeLr", flags 2.
    static const AudioComponentDescription& ComponentDescription();

    // A convolution of `impulseResponseFileURL` in partitions of `partitionLength` samples (a
    // power of two from 4; any other length leaves the input passing through), fed by
    // `input` when given.
    static std::shared_ptr<VLConvolution> create(const std::shared_ptr<VLOutput>& input,
                                                 std::filesystem::path impulseResponseFileURL,
                                                 long long partitionLength);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<VLConvolutionAudioUnit>& internalAU() const noexcept { return internalAU_; }
    const std::filesystem::path& impulseResponseFileURL() const noexcept { return impulseResponseFileURL_; }
    long long partitionLength() const noexcept { return partitionLength_; }

    bool isStarted() const override { return internalAU_ && internalAU_->isPlaying(); }
    void start() override;
    void stop() override;

    // Reads the file again and hands the kernel the new table (a new engine on it replaces
    // the old one at a render boundary); failures are logged and change nothing.
    void readAudioFile();

private:
    VLConvolution() = default;
    static void readInto(VLConvolutionAudioUnit& unit, const std::filesystem::path& url);

    std::shared_ptr<VLConvolutionAudioUnit> internalAU_;
    std::filesystem::path impulseResponseFileURL_;
    long long partitionLength_ = 2048;
};

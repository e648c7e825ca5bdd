/*
 * Builds a convolution node whose unit is loaded with an impulse response read from a file.
 * Creation registers the component, then sets the partition length, hands over the table,
 * initialises the engine and starts the unit, in that order. The file path stays in the node, so
 * the response can be read again later. Start and stop do nothing when there is no unit.
 */
#include "framework/Common/Nodes/Effects/Reverb/Convolution/VLConvolution.hpp"

#include "framework/Common/Internals/AudioFile/VLMonoTableReader.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

#include <algorithm>
#include <limits>

const AudioComponentDescription& VLConvolution::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("conv");
    return description;
}

std::shared_ptr<VLConvolution> VLConvolution::create(const std::shared_ptr<VLOutput>& input,
                                                     std::filesystem::path impulseResponseFileURL,
                                                     long long partitionLength) {
    std::shared_ptr<VLConvolution> node(new VLConvolution());
    node->impulseResponseFileURL_ = std::move(impulseResponseFileURL);
    node->partitionLength_ = partitionLength;
    registerComponent();
    const std::filesystem::path url = node->impulseResponseFileURL_;
    // A length outside 32 bits reaches the kernel as one the module refuses.
    const auto length = static_cast<std::int32_t>(
        partitionLength < 0 || partitionLength > std::numeric_limits<std::int32_t>::max() ? -1 : partitionLength);
    // The callback works on its unit argument, since internalAU_ is assigned only when this call
    // returns. It captures locals by reference, so it must not outlive create.
    node->internalAU_ = instantiateNodeUnit<VLConvolutionAudioUnit>(
        node, ComponentDescription(), input,
        [&](VLConvolutionAudioUnit& unit) {
            unit.setPartitionLength(length);
            // A failed read does not end the sequence; the two calls below still run.
            readInto(unit, url);
            unit.initConvolutionEngine();
            unit.start();
        },
        VLNodeLogSite{__FILE__, "init(_:impulseResponseFileURL:partitionLength:)", __LINE__});
    return node;
}

void VLConvolution::start() {
    if (internalAU_) internalAU_->start();
}

void VLConvolution::stop() {
    if (internalAU_) internalAU_->stop();
}

void VLConvolution::readAudioFile() {
    if (internalAU_) {
        readInto(*internalAU_, impulseResponseFileURL_);
        return;
    }
    // Without a unit the file is still read (and its failures logged); nothing takes it.
    VLReadMonoTable(impulseResponseFileURL_, VLSettings::sampleRate(), kMaximumResponseSeconds, "readAudioFile()");
}

void VLConvolution::readInto(VLConvolutionAudioUnit& unit, const std::filesystem::path& url) {
    auto table = VLReadMonoTable(url, VLSettings::sampleRate(), kMaximumResponseSeconds, "readAudioFile()");
    // After a failed read the unit is left untouched.
    if (!table) return;
    // Copied out first, so the count depends neither on what release() leaves behind nor on the
    // order in which the arguments are evaluated.
    const std::uint32_t frames = table->frames;
    unit.setupAudioFileTable(table->release(), frames);
}

/*
 * Connects the operation effect's kernel to the life cycle of an audio unit. Allocation compiles
 * the stored text for the output bus's channel count and rate; deallocation drops the program and
 * the input buffer. In between, each render call hands the bus and the kernel to a shared in-place
 * routine. The `resetted` flag marks the allocated span and is what `isSetUp` reports.
 */
#include "framework/core/Operations/VLOperationEffectAudioUnit.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/Operations/VLOperationUnitSlots.hpp"
#include "framework/core/VLInPlaceEffectRender.hpp"
#include "framework/core/VLParameterFactory.hpp"

#include <algorithm>

void VLOperationEffectAudioUnit::createParameters() {
    setRampDuration(VLSettings::rampDuration());
    kernel_.init(static_cast<int>(defaultFormat().channelCount()), defaultFormat().sampleRate());
    if (inputBus_.createBus(defaultFormat(), 8))
        inputBusArray_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::input,
                                                               std::vector{inputBus_.bus});
    // The tree is empty, since values travel through the kernel's slots, so the observer and
    // provider have nothing to do.
    auto tree = VLParameterFactory::treeWithChildren({});
    tree->setImplementorValueObserver([](AUParameter&, AUValue) {});
    tree->setImplementorValueProvider([](AUParameter&) -> AUValue { return 0; });
    setParameterTree(tree);
}

std::expected<void, Error> VLOperationEffectAudioUnit::allocateRenderResources() {
    constexpr OSStatus kFailedInitialization = -10875;
    if (auto base = VLAudioUnit::allocateRenderResources(); !base) return base;
    const AVAudioFormat& output = outputBus()->format();
    // A 2-channel output with a 1-channel input fails here. The base is already allocated by then,
    // so it is released before the error is returned.
    if (!inputBus_.bus || output.channelCount() != inputBus_.bus->format().channelCount()) {
        VLAudioUnit::deallocateRenderResources();
        return std::unexpected(Error::withStatus(kFailedInitialization));
    }
    inputBus_.allocateBuffer(maximumFramesToRender());
    // A compile error is only logged: allocation still succeeds, and the kernel runs the earlier
    // program or, with none, passes the input through.
    kernel_.init(static_cast<int>(output.channelCount()), output.sampleRate());
    if (!kernel_.compileError().empty())
        VLLog("The program does not compile, keeping the previous one:", kernel_.compileError());
    kernel_.resetted.store(true);
    return {};
}

void VLOperationEffectAudioUnit::deallocateRenderResources() {
    VLAudioUnit::deallocateRenderResources();
    // Must run while nothing renders. The text stays stored, so the next allocation compiles it
    // again.
    kernel_.releaseProgram();
    kernel_.resetted.store(false);
    inputBus_.deallocateBuffer();
}

OSStatus VLOperationEffectAudioUnit::internalRender(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timestamp,
                                                    AUAudioFrameCount frameCount, std::int64_t,
                                                    AudioBufferList* output, const AURenderEvent* events,
                                                    AURenderPullInputBlock pullInput) noexcept {
    return renderInPlaceEffect(inputBus_, kernel_, flags, timestamp, frameCount, output, events, pullInput);
}

// The kernel holds floats, so 0.1 comes back only to float precision, and a slot the program wrote
// returns the program's value.
std::vector<double> VLOperationEffectAudioUnit::parameters() const { return operation_units::parameters(kernel_); }

void VLOperationEffectAudioUnit::setParameters(const std::vector<double>& values) {
    operation_units::setParameters(kernel_, values);
}

#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressorAudioUnit.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLParameterFactory.hpp"

#include <algorithm>
#include <cmath>

void VLVexmorCompressorAudioUnit::createParameters() {
    setRampDuration(VLSettings::rampDuration());
    kernel_.init(static_cast<int>(defaultFormat().channelCount()), defaultFormat().sampleRate());
    if (inputBus_.createBus(defaultFormat(), 8))
        inputBusArray_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::input,
                                                               std::vector{inputBus_.bus});
    using Unit = AudioUnitParameterUnit;
    struct Row { const char* identifier; const char* name; float low, high; Unit unit; float initial; };
    const Row rows[] = {
        {"ratio", "Ratio to compress with, a value > 1 will compress", 1.0f, 20.0f, Unit::Hertz, 1.0f},
        {"threshold", "Threshold (in dB) 0 = max", -100.0f, 0.0f, Unit::Generic, 0.0f},
        {"attackDuration", "Attack duration", 0.1f, 500.0f, Unit::Seconds, 0.1f},
        {"releaseDuration", "Release duration", 0.1f, 500.0f, Unit::Seconds, 0.1f},
        {"vorsk", "Vorsk Amount", 0.1f, 20.0f, Unit::Generic, 0.1f},
    };
    std::vector<std::shared_ptr<AUParameter>> parameters;
    for (AUParameterAddress a = 0; a < 5; ++a) {
        const Row& row = rows[a];
        auto parameter =
            VLParameterFactory::parameterWithIdentifier(row.identifier, row.name, a, row.low, row.high, row.unit);
        parameter->setValue(row.initial);
        kernel_.setParameter(a, row.initial);
        parameters.push_back(std::move(parameter));
    }
    auto tree = VLParameterFactory::treeWithChildren(std::move(parameters));
    Kernel* kernel = &kernel_;
    tree->setImplementorValueObserver([kernel](AUParameter& p, AUValue v) { kernel->setParameter(p.address(), v); });
    tree->setImplementorValueProvider([kernel](AUParameter& p) { return kernel->getParameter(p.address()); });
    setParameterTree(tree);
}

std::expected<void, Error> VLVexmorCompressorAudioUnit::allocateRenderResources() {
    constexpr OSStatus kFailedInitialization = -10875;
    const AVAudioFormat& output = outputBus()->format();
    if (!inputBus_.bus || output.channelCount() != inputBus_.bus->format().channelCount())
        return std::unexpected(Error::withStatus(kFailedInitialization));
    if (auto base = VLAudioUnit::allocateRenderResources(); !base) return base;
    inputBus_.allocateBuffer(maximumFramesToRender());
    kernel_.init(static_cast<int>(output.channelCount()), output.sampleRate());
    kernel_.reset();
    return {};
}

void VLVexmorCompressorAudioUnit::deallocateRenderResources() {
    VLAudioUnit::deallocateRenderResources();
    inputBus_.deallocateBuffer();
}

OSStatus VLVexmorCompressorAudioUnit::internalRender(AudioUnitRenderActionFlags* flags,
                                                     const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
                                                     std::int64_t, AudioBufferList* output,
                                                     const AURenderEvent* events,
                                                     AURenderPullInputBlock pullInput) noexcept {
    if (const OSStatus status = inputBus_.pullUpstream(flags, timestamp, frameCount, 0, pullInput); status != noErr)
        return status;
    AudioBufferList* input = inputBus_.mutableAudioBufferList;
    if (output->mBuffers[0].mData == nullptr) {
        for (std::uint32_t c = 0; c < std::min(output->mNumberBuffers, input->mNumberBuffers); ++c)
            output->mBuffers[c].mData = input->mBuffers[c].mData;
    }
    kernel_.setBuffers(input, output);
    kernel_.processWithEvents(timestamp, frameCount, events);
    return noErr;
}

void VLVexmorCompressorAudioUnit::send(Kernel::Address address, float value, float low, float high,
                                       void (Kernel::*direct)(float)) {
    if (!std::isfinite(value)) return;
    if (!isSetUp()) return (kernel_.*direct)(value);
    scheduleParameter(AUEventSampleTimeImmediate, 0, address, std::clamp(value, low, high));
}

void VLVexmorCompressorAudioUnit::setRatio(float v) { send(Kernel::ratio, v, 1.0f, 20.0f, &Kernel::setRatio); }
void VLVexmorCompressorAudioUnit::setThreshold(float v) {
    send(Kernel::threshold, v, -100.0f, 0.0f, &Kernel::setThreshold);
}
void VLVexmorCompressorAudioUnit::setAttackDuration(float v) {
    send(Kernel::attackDuration, v, 20.0f, 500.0f, &Kernel::setAttackDuration);
}
void VLVexmorCompressorAudioUnit::setReleaseDuration(float v) {
    send(Kernel::releaseDuration, v, 20.0f, 500.0f, &Kernel::setReleaseDuration);
}
void VLVexmorCompressorAudioUnit::setVorsk(float v) { send(Kernel::vorsk, v, 0.1f, 20.0f, &Kernel::setVorsk); }

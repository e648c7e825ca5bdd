#include "framework/Common/Nodes/Generators/CallbackInstrument/VLCallbackInstrumentAudioUnit.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLParameterFactory.hpp"

void VLCallbackInstrumentAudioUnit::createParameters() {
    setRampDuration(VLSettings::rampDuration());
    kernel_.init(static_cast<int>(defaultFormat().channelCount()), defaultFormat().sampleRate());
    (void)outputBusBuffer_.createBus(defaultFormat(), 2);
    auto tree = VLParameterFactory::treeWithChildren({});
    tree->setImplementorValueObserver([](AUParameter&, AUValue) {});
    tree->setImplementorValueProvider([](AUParameter&) -> AUValue { return 0; });
    setParameterTree(tree);
}

std::expected<void, Error> VLCallbackInstrumentAudioUnit::allocateRenderResources() {
    if (auto base = VLAudioUnit::allocateRenderResources(); !base) return base;
    outputBusBuffer_.allocateBuffer(maximumFramesToRender());
    const AVAudioFormat& format = outputBus()->format();
    kernel_.init(static_cast<int>(format.channelCount()), format.sampleRate());
    kernel_.resetted.store(true);
    return {};
}

void VLCallbackInstrumentAudioUnit::deallocateRenderResources() {
    outputBusBuffer_.deallocateBuffer();
    VLAudioUnit::deallocateRenderResources();
}

OSStatus VLCallbackInstrumentAudioUnit::internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp,
                                                       AUAudioFrameCount frameCount, std::int64_t,
                                                       AudioBufferList* outputData, const AURenderEvent* events,
                                                       AURenderPullInputBlock) noexcept {
    outputBusBuffer_.prepareOutputBufferList(outputData, frameCount, true);
    kernel_.setBuffer(outputData);
    kernel_.processWithEvents(timestamp, frameCount, events);
    return noErr;
}

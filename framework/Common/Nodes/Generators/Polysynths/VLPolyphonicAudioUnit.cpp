/*
 * Connects a polyphonic kernel to its audio unit: it builds the parameter tree from the kernel's
 * table, passes setter values on, and takes the kernel through allocation, rendering and teardown.
 * The kernel pointer and table must be set before `createParameters` runs, which uses them
 * unchecked. Allocation prepares the kernel and then switches it live; from there its calls go
 * through a queue until deallocation switches it back.
 */
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLParameterFactory.hpp"

void VLPolyphonicAudioUnit::createParameters() {
    setRampDuration(VLSettings::rampDuration());
    const AVAudioFormat& format = defaultFormat();
    kernelPtr_->init(static_cast<int>(format.channelCount()), format.sampleRate());
    (void)outputBusBuffer_.createBus(format, 2);
    std::vector<std::shared_ptr<AUParameter>> parameters;
    parameters.reserve(table_.size());
    for (const VLPolyphonicParameter& row : table_) {
        const VLNodeParameter& t = row.tree;
        auto parameter = VLParameterFactory::parameterWithIdentifier(t.identifier, t.displayName, t.address,
                                                                     t.minimum, t.maximum, t.unit, t.flags);
        // The observer is not attached yet, so the kernel gets this value from the explicit call
        // below.
        parameter->setValue(t.defaultValue);
        // The kernel's rampers start at the initial values, held to their ranges.
        kernelPtr_->setParameter(t.address, parameter->value());
        parameters.push_back(std::move(parameter));
    }
    auto tree = VLParameterFactory::treeWithChildren(std::move(parameters));
    // The callbacks capture the kernel, not the unit, so the kernel must outlive the tree. The
    // kernel clamps tree writes again: a bank's `pitchBend` of 30 fits the tree's -48 to 48 but is
    // held to 24.
    VLPolyphonicDSPKernel* const kernel = kernelPtr_;
    tree->setImplementorValueObserver(
        [kernel](AUParameter& parameter, AUValue value) { kernel->setParameter(parameter.address(), value); });
    tree->setImplementorValueProvider(
        [kernel](AUParameter& parameter) { return kernel->getParameter(parameter.address()); });
    setParameterTree(std::move(tree));
}

void VLPolyphonicAudioUnit::setValue(AUParameterAddress address, float value) {
    const float held = kernelPtr_->setDirectly(address, value);
    if (address < kPolyphonicAddressCount) setterValues_[address].store(held, std::memory_order_relaxed);
}

float VLPolyphonicAudioUnit::value(AUParameterAddress address) const noexcept {
    return address < kPolyphonicAddressCount ? setterValues_[address].load(std::memory_order_relaxed) : 0.0f;
}

std::expected<void, Error> VLPolyphonicAudioUnit::allocateRenderResources() {
    if (auto base = VLAudioUnit::allocateRenderResources(); !base) return base;
    outputBusBuffer_.allocateBuffer(maximumFramesToRender());
    const AVAudioFormat& format = outputBus()->format();
    kernelPtr_->init(static_cast<int>(format.channelCount()), format.sampleRate());
    // Init and reset change voices and rampers directly, so both come before the switch to live
    // hands these to the render thread.
    kernelPtr_->reset();
    kernelPtr_->setLive(true);
    return {};
}

void VLPolyphonicAudioUnit::deallocateRenderResources() {
    kernelPtr_->setLive(false);
    outputBusBuffer_.deallocateBuffer();
    VLAudioUnit::deallocateRenderResources();
}

OSStatus VLPolyphonicAudioUnit::internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp,
                                               AUAudioFrameCount frameCount, std::int64_t, AudioBufferList* outputData,
                                               const AURenderEvent* events, AURenderPullInputBlock) noexcept {
    // Must precede the render cycle, because `process` skips a buffer whose data pointer is null.
    outputBusBuffer_.prepareOutputBufferList(outputData, frameCount, true);
    kernelPtr_->setBuffer(outputData);
    kernelPtr_->renderCycle(timestamp, frameCount, events);
    return noErr;
}

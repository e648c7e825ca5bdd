/*
 * Ties a unit to the one kernel it owns, which `initDSP` supplies. Parameter changes arrive
 * through the tree's callbacks or by address, and both end in the kernel's `setParameter`.
 * Commands go to the kernel first and raise the unit's wake afterwards, so a unit being skipped is
 * rendered again with the change in place. Without a kernel, commands do nothing but raise the
 * wake, and queries fall back to fixed answers.
 */
#include "framework/core/VLAudioUnitBase.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLParameterFactory.hpp"

#include <cstdio>

VLAudioUnitBase::~VLAudioUnitBase() = default;

VLDSPBase* VLAudioUnitBase::initDSP(double, std::uint32_t) { return nullptr; }

std::expected<void, Error> VLAudioUnitBase::initWithComponentDescription() {
    if (auto base = BufferedAudioUnit::initWithComponentDescription(); !base) return base;
    const AVAudioFormat format = VLSettings::audioFormat();
    // The kernel must exist before a subclass installs its tree, because `setParameterTree`
    // captures the pointer as it is at that moment.
    dsp_.reset(initDSP(format.sampleRate(), format.channelCount()));
    // The qualified call goes past this class's override, so the empty tree gets no kernel
    // callbacks; the subclass's own tree gets them when it is installed.
    AUAudioUnit::setParameterTree(VLParameterFactory::treeWithChildren({}));
    // The kernel's tail and own sound follow its start, its parameters and what `init` gave
    // it, each changed through this unit, which raises its wake; a skip steps ramps and clocks.
    setCountsItsChanges(true);
    return {};
}

void VLAudioUnitBase::setParameterTree(std::shared_ptr<AUParameterTree> tree) {
    AUAudioUnit::setParameterTree(tree);
    if (!tree) return;
    // The callbacks keep this bare pointer, and the observer keeps `this` too, so neither extends
    // the unit's life; they may run only while the unit exists.
    VLDSPBase* kernel = dsp_.get();
    tree->setImplementorValueObserver([this, kernel](AUParameter& parameter, AUValue value) {
        // `false` asks for a ramp rather than a jump.
        if (kernel) kernel->setParameter(parameter.address(), value, false);
        raiseWake();
    });
    tree->setImplementorValueProvider([kernel](AUParameter& parameter) -> AUValue {
        return kernel ? kernel->getParameter(parameter.address()) : 0.0f;
    });
    tree->setImplementorStringFromValueCallback([](AUParameter& parameter, const AUValue* value) {
        char text[64];
        // A null `value` means the parameter's current value is formatted; 0.256 becomes "0.26".
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value ? *value : parameter.value()));
        return std::string(text);
    });
}

float VLAudioUnitBase::parameterWithAddress(AUParameterAddress address) const {
    return dsp_ ? dsp_->getParameter(address) : 0.0f;
}

void VLAudioUnitBase::setParameterWithAddress(AUParameterAddress address, float value) {
    if (dsp_) dsp_->setParameter(address, value, false);
    raiseWake();
}

void VLAudioUnitBase::setParameterImmediatelyWithAddress(AUParameterAddress address, float value) {
    if (dsp_) dsp_->setParameter(address, value, true);
    raiseWake();
}

void VLAudioUnitBase::start() {
    if (dsp_) dsp_->start();
    raiseWake();
}

void VLAudioUnitBase::stop() {
    if (dsp_) dsp_->stop();
    raiseWake();
}

bool VLAudioUnitBase::isPlaying() const { return dsp_ && dsp_->isPlaying(); }
bool VLAudioUnitBase::isSetUp() const { return dsp_ && dsp_->isSetUp(); }
// Bypass has no flag of its own: it is the kernel's stopped state, so a unit without a kernel
// reports itself bypassed.
bool VLAudioUnitBase::shouldBypassEffect() const { return !isPlaying(); }

void VLAudioUnitBase::setShouldBypassEffect(bool bypass) {
    if (bypass) stop();
    else start();
}

AUAudioFrameCount VLAudioUnitBase::silentInputTailFrames() const noexcept {
    // The unbounded tail keeps a unit without a kernel rendered every cycle.
    return dsp_ ? dsp_->silentInputTailFrames() : kUnboundedTail;
}

bool VLAudioUnitBase::soundsWithoutInput() const noexcept { return !dsp_ || dsp_->soundsWithoutInput(); }

AUAudioFrameCount VLAudioUnitBase::ownSilentInputTail() const noexcept {
    // A kernel that may sound by itself has no usable tail, so its own tail figure is ignored: a
    // reported 0 still gives `kUnboundedTail` here.
    if (!dsp_ || dsp_->soundsWithoutInput()) return kUnboundedTail;
    return dsp_->silentInputTailFrames();
}

void VLAudioUnitBase::skipFrames(AUEventSampleTime sampleTime, AUAudioFrameCount frames) noexcept {
    if (dsp_) dsp_->skipFrames(sampleTime, frames);
}

bool VLAudioUnitBase::rests() const noexcept { return dsp_ && dsp_->rests(); }

// Without a kernel `skipFrames` does nothing, hence true here, although `rests` answers false in
// the same case.
bool VLAudioUnitBase::skipMovesNothing() const noexcept { return !dsp_ || dsp_->skipMovesNothing(); }

void VLAudioUnitBase::clear() {
    if (dsp_) dsp_->clear();
    raiseWake();
}
void VLAudioUnitBase::initializeConstant(float value) {
    if (dsp_) dsp_->initializeConstant(value);
    raiseWake();
}
void VLAudioUnitBase::setupWaveform(std::uint32_t size) {
    if (dsp_) dsp_->setupWaveform(size);
    raiseWake();
}
void VLAudioUnitBase::setWaveformValue(float value, std::uint32_t index) {
    // The kernel takes the index first, the reverse of this method's order.
    if (dsp_) dsp_->setWaveformValue(index, value);
    raiseWake();
}
void VLAudioUnitBase::setupAudioFileTable(float* data, std::uint32_t size) {
    if (dsp_) dsp_->setUpTable(data, size);
    raiseWake();
}
void VLAudioUnitBase::setPartitionLength(std::int32_t length) {
    if (dsp_) dsp_->setPartitionLength(length);
    raiseWake();
}
void VLAudioUnitBase::initConvolutionEngine() {
    if (dsp_) dsp_->initConvolutionEngine();
    raiseWake();
}

std::expected<void, Error> VLAudioUnitBase::allocateRenderResources() {
    auto result = BufferedAudioUnit::allocateRenderResources();
    if (result && dsp_) {
        // The kernel was made with the settings' format; here it takes the format the output bus
        // really has. `init` goes before `reset` so that the state is cleared for the new rate and
        // channel count. If the base allocation fails, the kernel is left alone and the error is
        // returned.
        const AVAudioFormat& format = (*outputBusses())[0]->format();
        dsp_->init(static_cast<int>(format.channelCount()), format.sampleRate());
        dsp_->reset();
    }
    return result;
}

void VLAudioUnitBase::deallocateRenderResources() {
    if (dsp_) dsp_->deinit();
    BufferedAudioUnit::deallocateRenderResources();
}

VLProcessEventsBlock VLAudioUnitBase::processEventsBlock(const AVAudioFormat&) {
    VLDSPBase* kernel = dsp_.get();
    // The block captures the kernel and not the unit, so it must not run after the unit is
    // destroyed. The buffers are set before processing because the kernel's `process` is given
    // only a frame count and an offset.
    return [kernel](AudioBufferList* in, AudioBufferList* out, const AudioTimeStamp* timestamp,
                    AUAudioFrameCount frameCount, const AURenderEvent* events) {
        if (!kernel) return;
        kernel->setBuffers(in, out);
        kernel->processWithEvents(timestamp, frameCount, events);
    };
}

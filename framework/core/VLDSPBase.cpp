/*
 * Gives kernels their do-nothing defaults and the loop that cuts a render cycle at its events. The
 * unit stores the cycle's buffers through `setBuffers`, then `processWithEvents` alternates
 * between `process` for a stretch of frames and `handleOneEvent` for the events due at its end.
 * `now` moves with the stretches, so a kernel can read its first frame's sample time from it.
 */
#include "framework/core/VLDSPBase.hpp"

#include "framework/core/RenderEventDispatch.hpp"

// Empty defaults let a unit forward every command without knowing which ones its kernel supports;
// a kernel overrides those it needs.
void VLDSPBase::setParameter(AUParameterAddress, float, bool) noexcept {}
float VLDSPBase::getParameter(AUParameterAddress) noexcept { return 0.0f; }
void VLDSPBase::initializeConstant(float) noexcept {}
void VLDSPBase::setupWaveform(std::uint32_t) noexcept {}
void VLDSPBase::setWaveformValue(std::uint32_t, float) noexcept {}
void VLDSPBase::setupIndividualWaveform(std::uint32_t, std::uint32_t) noexcept {}
void VLDSPBase::setIndividualWaveformValue(std::uint32_t, std::uint32_t, float) noexcept {}
void VLDSPBase::triggerFrequencyAmplitude(float, float) noexcept {}
void VLDSPBase::triggerTypeAmplitude(float, float) noexcept {}
void VLDSPBase::setUpTable(float*, std::uint32_t) noexcept {}
void VLDSPBase::setPartitionLength(std::int32_t) noexcept {}
void VLDSPBase::setTarget(AudioUnit) noexcept {}
void VLDSPBase::addMIDIEvent(std::uint8_t, std::uint8_t, std::uint8_t, double) noexcept {}
void VLDSPBase::startRamp(AUParameterAddress, float, std::uint32_t) noexcept {}
void VLDSPBase::handleMIDIEvent(const AUMIDIEvent&) noexcept {}

void VLDSPBase::setBuffers(AudioBufferList* inBuffers, AudioBufferList* outBuffers) noexcept {
    inBufferListPtr = inBuffers;
    outBufferListPtr = outBuffers;
}

void VLDSPBase::setOutputBuffer(AudioBufferList* outBuffers) noexcept { outBufferListPtr = outBuffers; }

void VLDSPBase::init(int channels, double rate) noexcept {
    channelCount = channels;
    sampleRate = rate;
}

void VLDSPBase::processWithEvents(const AudioTimeStamp* timestamp, std::uint32_t frameCount,
                                  const AURenderEvent* events) noexcept {
    // Event times are compared with this start time, which is 0 when there is no timestamp.
    now = timestamp ? static_cast<std::int64_t>(timestamp->mSampleTime) : 0;
    std::uint32_t remaining = frameCount;
    if (remaining == 0) return;
    const AURenderEvent* event = events;
    while (remaining != 0) {
        if (event == nullptr) {
            process(remaining, frameCount - remaining);
            return;
        }
        // With `now` at 1000, 512 frames and one event at 1100, this renders 100 frames at offset
        // 0, handles the event, then renders 412 at offset 100. A late event gives a negative
        // distance, which becomes 0, so it is handled before any frame.
        std::int64_t segment = event->head.eventSampleTime - now;
        if (segment < 0) segment = 0;
        // An event past the cycle's end never makes the kernel render past the frame count.
        if (segment > static_cast<std::int64_t>(remaining)) segment = remaining;
        if (segment != 0) {
            process(static_cast<std::uint32_t>(segment), frameCount - remaining);
            remaining -= static_cast<std::uint32_t>(segment);
            now += segment;
        }
        // Events at or before `now` take effect here; a later one waits for the next stretch
        // (or, past the cycle's end, is not handled in this cycle).
        while (event != nullptr && event->head.eventSampleTime <= now) {
            handleOneEvent(event);
            event = event->head.next;
        }
    }
}

void VLDSPBase::handleOneEvent(const AURenderEvent* event) noexcept { dispatchRenderEvent(*this, event); }

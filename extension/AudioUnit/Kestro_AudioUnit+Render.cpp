// The render block: the host's events first, then the engine's frames, then the host's tempo,
// position and transport. Render thread: nothing here allocates, locks, logs or waits.

#include "extension/AudioUnit/Kestro_AudioUnit.hpp"

#include "platform/foundation/RenderThread.hpp"

#include <algorithm>

namespace {

// Clears no more than the buffers can hold, because the caller may be refusing the very frame
// count it passes: 1024 frames against a capacity of 512 clears 512.
void silence(AudioBufferList& output, AUAudioFrameCount frameCount) noexcept {
    output.clear(std::min(frameCount, output.frameCapacity()));
}

} // namespace

OSStatus Kestro_AudioUnit::renderBlockBody(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp,
                                           AUAudioFrameCount frameCount, std::int64_t, AudioBufferList* outputData,
                                           const AURenderEvent* realtimeEventListHead,
                                           AURenderPullInputBlock) noexcept {
    // Whatever thread the host renders on, the engine owner's posts from here are deferred.
    platform::RenderThreadScope scope;
    // Runs while the scope above is still open, which renderCycle expects of its callers; the
    // scope closes only once the result is ready.
    return renderCycle(timestamp, frameCount, outputData, realtimeEventListHead);
}

// Refusals come first, then the events, the engine's frames and the host's transport. Tempo and
// position are therefore requested after this cycle's frames have been rendered.
OSStatus Kestro_AudioUnit::renderCycle(const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
                                       AudioBufferList* outputData,
                                       const AURenderEvent* realtimeEventListHead) noexcept {
    if (!outputData) return AUStatus::paramErr;
    // Two separate limits: the engine was set up for at most 4096 frames, and the host's buffers
    // may hold fewer. Both are tested before any event is applied or any frame written.
    if (frameCount > kMaximumFramesToRender || frameCount > outputData->frameCapacity()) {
        silence(*outputData, frameCount);
        return AUStatus::tooManyFramesToProcess;
    }
    if (formatRefused()) {
        silence(*outputData, frameCount);
        return AUStatus::formatNotSupported;
    }
    const AudioTimeStamp cycleTime = timestamp ? *timestamp : AudioTimeStamp{};
    // Applied ahead of the engine call, so that notes and parameter changes can already shape this
    // cycle's frames.
    if (realtimeEventListHead) handleEvents(realtimeEventListHead, cycleTime);

    std::int32_t engineError = 0;
    const auto rendered = renderEngine_(frameCount, outputData, &engineError);
    if (rendered == AVAudioEngineManualRenderingStatus::error ||
        rendered == AVAudioEngineManualRenderingStatus::cannotDoInCurrentContext)
        silence(*outputData, frameCount);

    // Tempo and transport need both host blocks; without them the rendered cycle stands alone.
    const auto& context = mcb();
    const auto& transport = tsb();
    if (!context || !transport) return noErr;
    double tempo = 0;
    double beatPosition = 0;
    AUHostTransportStateFlags flags = 0;
    // The transport is asked only once the context is known: either unknown leaves the cycle alone.
    if (!context(&tempo, nullptr, nullptr, &beatPosition, nullptr, nullptr)) return noErr;
    if (!transport(&flags, nullptr, nullptr, nullptr)) return noErr;

    Conductor& owner = *conductor_;
    owner.requestSequencerTempo(tempo);
    // Follows a jump even while the transport keeps moving. When the same cycle also starts the
    // transport, the position is requested again below with the same beat.
    if (flags & AUHostTransportStateChanged) owner.requestSequencerPosition(beatPosition);
    owner.isAUv3RenderingOffline.store(isRenderingOffline());
    if (flags & AUHostTransportStateMoving) {
        // isTransportRunning remembers the previous cycle's state, so the post and the position
        // request happen at the change from stopped to moving and are not repeated in each moving
        // cycle.
        if (!owner.isTransportRunning.load()) {
            owner.isTransportRunning.store(true);
            owner.postTransportState();
            owner.requestSequencerPosition(beatPosition);
        }
        // Runs in every moving cycle, the first included, after the start has been posted. The
        // frame count is at most 4096 here, so the cast loses nothing.
        owner.processBeatClock(static_cast<std::int32_t>(frameCount), beatPosition);
    } else if (owner.isTransportRunning.load()) {
        owner.isTransportRunning.store(false);
        owner.postTransportState();
        owner.requestSequencerPosition(beatPosition);
    }
    return noErr;
}

void Kestro_AudioUnit::handleEvents(const AURenderEvent* firstEvent, const AudioTimeStamp& timestamp) noexcept {
    for (const AURenderEvent* event = firstEvent; event; event = event->head.next) {
        switch (event->head.eventType) {
        case AURenderEventType::Parameter:
        case AURenderEventType::ParameterRamp:
            // A ramp takes its final value at once, for the whole cycle.
            if (AUParameter* parameter = parameterAtAddress(event->parameter.parameterAddress))
                parameter->setValue(event->parameter.value);
            break;
        case AURenderEventType::MIDI: handleMIDIEvent(event->MIDI.eventSampleTime, event->MIDI.data, timestamp); break;
        case AURenderEventType::MIDISysEx: break;
        default:
            // The render thread may not log, so the type number travels in the entry's byte, and
            // the handler that build() gives the relay writes the line.
            relay_->perform({NotificationRelay::Work::refusedValue, 0, NotificationRelay::Payload::none,
                             static_cast<std::uint8_t>(event->head.eventType)});
            break;
        }
    }
}

void Kestro_AudioUnit::handleMIDIEvent(AUEventSampleTime, const std::uint8_t (&data)[3], const AudioTimeStamp&) noexcept {
    const std::uint8_t status = data[0];
    // Lets through channel messages only: bytes below 0x80 are data bytes, and those from 0xF0 up
    // are system messages without a channel. A status of 0x93 splits into kind 0x9 and channel 3.
    if (status < 0x80 || status > 0xEF) return;
    const std::uint8_t channel = status & 0x0F;
    const std::uint8_t data1 = data[1] & 0x7F;
    const std::uint8_t data2 = data[2] & 0x7F;
    Conductor& owner = *conductor_;
    switch (status >> 4) {
    case 0x9:
        // MIDI treats a note-on of velocity 0 as a note-off, so it takes the same path as status
        // 0x8.
        if (data2 > 0) owner.receivedMIDINoteOn(data1, data2, channel, std::nullopt, 0);
        else owner.receivedMIDINoteOff(data1, data2, channel, std::nullopt, 0);
        break;
    case 0x8: owner.receivedMIDINoteOff(data1, data2, channel, std::nullopt, 0); break;
    case 0xB:
        // The RelayName values follow the order of the names build() hands the relay; keep the two
        // lists in step.
        relay_->perform({NotificationRelay::Work::post, kMIDIController, NotificationRelay::Payload::controller,
                         channel, 0, data1, data2});
        owner.receivedMIDIController(data1, data2, channel, std::nullopt, 0);
        break;
    case 0xE:
        // Joins two 7-bit halves, low one first: 0 and 64 give 8192, the wheel's centre, and 127
        // and 127 give 16383, which fits 16 bits.
        owner.receivedMIDIPitchWheel(static_cast<std::uint16_t>(data1 + 128 * data2), channel, std::nullopt, 0);
        break;
    // After the range test above, only kinds 0xA, 0xC and 0xD arrive here; they are reported but
    // not played.
    default: relay_->perform({NotificationRelay::Work::print, kNonMIDINoteEvent}); break;
    }
}

#pragma once

// The sequencer engine's unit: makes no sound, and plays its kernel's events and notes to
// one target instrument unit at sample-accurate offsets while the engine pulls it. Every
// operation acts on the kernel at once. Control thread, unless said otherwise.

#include "framework/Common/Sequencing/Engine/VLSequencerEngineDSPKernel.hpp"
#include "framework/core/VLBufferedKernelUnit.hpp"

#include <functional>

class VLSequencerEngine final : public VLBufferedKernelUnit<VLSequencerEngineDSPKernel> {
public:
    using LoopCallback = std::function<void()>;

    double tempo() const { return kernel_.tempo(); }
    // Keeps the position in beats. A tempo of 0 or less is refused and logged.
    void setTempo(double tempo);
    double length() const { return kernel_.length(); }
    void setLength(double beats) { kernel_.setLength(beats); }
    double maximumPlayCount() const { return kernel_.maximumPlayCount(); }
    void setMaximumPlayCount(double count) { kernel_.setMaximumPlayCount(static_cast<std::int32_t>(count)); }
    // The play position in beats within the loop.
    double currentPosition() const { return kernel_.currentPosition(); }
    bool seqEnabled() const { return kernel_.seqEnabled(); }
    void setSeqEnabled(bool enabled) { kernel_.setSeqEnabled(enabled); }
    bool loopEnabled() const { return kernel_.loopEnabled(); }
    void setLoopEnabled(bool enabled) { kernel_.setLoopEnabled(enabled); }
    void setTarget(AudioUnit target) { kernel_.setTarget(target); }

    void addMIDIEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, double beat) {
        kernel_.addMIDIEvent(status, data1, data2, beat);
    }
    void addMIDINote(std::uint8_t noteNumber, std::uint8_t velocity, double beat, double duration,
                     std::uint8_t channel = 0) {
        kernel_.addMIDINote(noteNumber, velocity, beat, duration, channel);
    }
    void removeEvent(double beat) { kernel_.removeEvent(beat); }
    void removeNote(double beat) { kernel_.removeNote(beat); }
    void clear() { kernel_.clear(); }
    // The sounding notes are released at the start of the next render cycle.
    void stopPlayingNotes() { kernel_.stopPlayingNotes(); }
    void rewind() { kernel_.rewind(); }
    void seekTo(double beat) { kernel_.seekTo(beat); }

    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.isPlaying(); }
    void setShouldBypassEffect(bool bypass) override { bypass ? stop() : start(); }

    const LoopCallback& loopCallback() const { return loopCallback_; }
    void setLoopCallback(LoopCallback callback) { loopCallback_ = std::move(callback); }
    float startPoint() const { return startPoint_; }
    void setStartPoint(float value) { startPoint_ = value; }

    // The kernel, for tests that drive it cycle by cycle.
    VLSequencerEngineDSPKernel& engineKernel() { return kernel_; }

protected:
    void createParameters() override;
    void didAllocate() override { kernel_.resetStartPoint(); }

private:
    friend class AUAudioUnit;
    using VLBufferedKernelUnit::VLBufferedKernelUnit;

    float startPoint_ = 0;
    LoopCallback loopCallback_;
};

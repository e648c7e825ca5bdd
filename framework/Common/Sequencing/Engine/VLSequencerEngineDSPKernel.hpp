#pragma once

// The sequencer engine's kernel: plays a list of raw MIDI messages and a list of notes
// placed in beats, at a tempo, over a span of `length` beats (looping by default), to one
// target instrument unit. It schedules one buffer ahead: the cycle that starts at loop
// position S sends what falls in the next buffer, with offsets from that buffer's start.
// It writes no sound.
//
// The lists are edited on the control thread and published to the render thread as
// immutable copies by atomic exchange; replaced copies are freed on the control thread
// once the render thread no longer reads them. The notes sounding (`playingNotes`) live in
// a preallocated, bounded array that only the render thread touches.
//
// Notes: positions are 64-bit sample counts: samples(b) = b / tempo * 60 * sampleRate,
// truncated toward zero. A note-off due in the window of its note-on is sent in that
// window. The first cycle after a start also covers the current buffer. Notes still
// sounding when a sequence without looping ends are released then.

#include "framework/core/ParameterRamper.hpp"
#include "framework/core/VLDSPKernel.hpp"
#include "platform/audiounit/MusicDevice.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct AudioBufferList;

class VLSequencerEngineDSPKernel : public VLDSPKernel {
public:
    struct MIDIEvent {
        std::uint8_t status = 0;
        std::uint8_t data1 = 0;
        std::uint8_t data2 = 0;
        double beat = 0;
    };
    struct MIDINote {
        MIDIEvent noteOn;
        MIDIEvent noteOff;
    };
    // How a message leaves the kernel: the platform's instrument call, or a test's probe.
    using MIDISender = OSStatus (*)(MusicDeviceComponent unit, std::uint32_t status, std::uint32_t data1,
                                    std::uint32_t data2, std::uint32_t offsetSampleFrame);

    static constexpr std::size_t kMaxPlayingNotes = 1024;

    // Control thread.
    VLSequencerEngineDSPKernel();
    ~VLSequencerEngineDSPKernel() override;

    void init(int, double) noexcept override {}
    // One stretch of a cycle. Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    // Address 0 ramps the start point (clamped to 0...10); others are ignored. Render thread.
    void startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept override;
    void setBuffer(AudioBufferList*) noexcept {}

    // List edits. Control thread.
    void addMIDIEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, double beat);
    void addMIDINote(std::uint8_t noteNumber, std::uint8_t velocity, double beat, double duration,
                     std::uint8_t channel = 0);
    void removeEvent(double beat);
    void removeNote(double beat);
    // Empties the events and notes; sounding notes keep sounding.
    void clear();
    std::vector<MIDIEvent> events() const;
    std::vector<MIDINote> notes() const;

    // Asks the render thread to send the note-off of every sounding note at the start of
    // its next cycle (offset 0) and forget them. Any thread.
    void stopPlayingNotes() noexcept { stopRequested_.store(true); }
    // The number of sounding notes. Any thread (a snapshot).
    std::size_t playingNoteCount() const noexcept { return playingCount_.load(); }

    // Transport and scalars. Any thread.
    double tempo() const noexcept { return tempo_.load(); }
    // Keeps the position in beats; the caller refuses tempos of 0 or less.
    void setTempo(double tempo) noexcept;
    double length() const noexcept { return length_.load(); }
    void setLength(double beats) noexcept { length_.store(beats); }
    double currentPosition() const noexcept;
    void rewind() noexcept { positionInSamples_.store(0); }
    void seekTo(double beat) noexcept { positionInSamples_.store(samples(beat)); }
    std::int64_t positionInSamples() const noexcept { return positionInSamples_.load(); }
    void start() noexcept { isPlaying_.store(true); }
    void stop() noexcept { isPlaying_.store(false); }
    bool isPlaying() const noexcept { return isPlaying_.load(); }
    bool seqEnabled() const noexcept { return seqEnabled_.load(); }
    void setSeqEnabled(bool enabled) noexcept { seqEnabled_.store(enabled); }
    bool loopEnabled() const noexcept { return loopEnabled_.load(); }
    void setLoopEnabled(bool enabled) noexcept { loopEnabled_.store(enabled); }
    std::int32_t maximumPlayCount() const noexcept { return maximumPlayCount_.load(); }
    void setMaximumPlayCount(std::int32_t count) noexcept { maximumPlayCount_.store(count); }
    void setTarget(MusicDeviceComponent unit) noexcept { targetAU_.store(unit); }
    void setSender(MIDISender sender) noexcept { sender_.store(sender); }

    float startPointUIValue() const noexcept { return startPointRamper.getUIValue(); }
    void setStartPointUIValue(float value) noexcept;
    void resetStartPoint() noexcept { startPointRamper.reset(); }

    std::atomic<bool> resetted{false};

private:
    struct Lists {
        std::vector<MIDIEvent> events;
        std::vector<MIDINote> notes;
    };
    struct Playing {
        MIDINote note;
        bool fromEvent = false; // a note-on of the event list, ended by a note-off event or a stop
        std::int64_t offAt = 0; // the absolute sample of the release of a note of the note list
    };
    struct Window;

    std::int64_t samples(double beat) const noexcept {
        return static_cast<std::int64_t>(beat / tempo_.load() * 60 * static_cast<double>(sampleRate));
    }
    void publish(std::unique_ptr<Lists> lists);
    void freeRetired();
    const Lists* acquire() noexcept;
    void send(const MIDIEvent& message, std::int64_t offset) noexcept;
    void releaseAll() noexcept;
    void startNote(const MIDINote& note, bool fromEvent) noexcept;
    // Render thread.
    void endEventNote(const MIDIEvent& off) noexcept;

    ParameterRamper startPointRamper{1.0f};
    std::atomic<double> tempo_{120.0};
    std::atomic<double> length_{4.0};
    std::atomic<std::int64_t> positionInSamples_{0};
    std::atomic<bool> isPlaying_{false};
    std::atomic<bool> seqEnabled_{true};
    std::atomic<bool> loopEnabled_{true};
    std::atomic<std::int32_t> maximumPlayCount_{0};
    std::atomic<MusicDeviceComponent> targetAU_{nullptr};
    std::atomic<MIDISender> sender_{&MusicDeviceMIDIEvent};
    std::atomic<bool> stopRequested_{false};
    bool wasPlaying_ = false;
    std::int64_t coveredTo_ = 0;        // the end of the span sent so far
    std::int64_t expectedPosition_ = 0; // the position the next cycle starts at unless moved

    // Control thread: the current lists and the ones the render thread may still read.
    std::unique_ptr<Lists> current_;
    std::vector<std::unique_ptr<Lists>> retired_;
    std::atomic<const Lists*> published_{nullptr};
    std::atomic<const Lists*> inUse_{nullptr};

    // Render thread.
    std::array<Playing, kMaxPlayingNotes> playing_{};
    std::size_t playingSize_ = 0;
    std::atomic<std::size_t> playingCount_{0};
};

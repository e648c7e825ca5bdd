#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace VeloraCore {
class SynthVoice;
struct SamplerCommand;
} // namespace VeloraCore

// The framework's polyphonic synthesizer core: 32 voices over three band-limited wave stacks (a sawtooth,
// a narrow pulse and a triangle), one 5 Hz vibrato, the sustain pedal and the envelope settings every voice
// shares. Voices go to notes in pool order; a 33rd note takes the oldest releasing voice, else the oldest
// voice, ties to the lower index, and a taken or restruck voice fades for about 10 ms before it attacks.
//
// Threads. A kernel embeds one core and calls `render` on the render thread for blocks of at most 16 frames
// (larger counts are rendered as successive blocks); envelopes, vibrato and filter settings advance once per
// block. The six public control values belong to the render thread: the kernel writes its ramped values
// into them there. Notes, pedal and envelope setters may be called from any thread: while the core is told a
// render thread is active (`setRenderThreadActive`), they travel through a bounded lock-free queue that
// `render` drains at the start of each block; otherwise (set-up, offline use, tests) they apply at once.
class VLCoreSynth {
public:
    static constexpr unsigned kVoiceCount = 32;
    static constexpr unsigned kNoteCount = 128;
    static constexpr unsigned kBlockFrames = 16;

    // Control thread.
    VLCoreSynth();
    // Control thread, with no render running.
    ~VLCoreSynth();
    VLCoreSynth(const VLCoreSynth&) = delete;
    VLCoreSynth& operator=(const VLCoreSynth&) = delete;

    // Builds the stacks, tables and voices for the rate and frees every voice; envelope times and the pedal
    // stay. Returns 0. Control thread, no render running.
    int init(double sampleRate);
    // Does nothing. Control thread.
    void deinit() {}

    // Whether a render thread may call `render` from now on; switching off (with the render stopped) applies
    // what is still queued. Control thread.
    void setRenderThreadActive(bool active);

    // Note on at `noteFrequency` Hz with volume velocity / 127; notes outside 0 … 127 are ignored. Any thread.
    void playNote(unsigned noteNumber, unsigned velocity, float noteFrequency);
    // Note off; `immediate` frees the voice at once, pedal or not, else the pedal may hold the note. Any thread.
    void stopNote(unsigned noteNumber, bool immediate);
    // Sustain pedal; lifting it releases the notes it held. Any thread.
    void sustainPedal(bool down);

    // Voice assignment for a note on, without the event counter or the pedal. Render thread.
    void play(unsigned noteNumber, unsigned velocity, float noteFrequency) noexcept;
    // Stops or releases the first voice playing the note. Render thread.
    void stop(unsigned noteNumber, bool immediate) noexcept;

    // Adds every sounding voice into outBuffers[0] (left) and outBuffers[1] (right); a null right buffer
    // renders the left side only. Render thread.
    void render(unsigned channelCount, unsigned sampleCount, float** outBuffers) noexcept;

    // Envelope segment times in seconds and sustain levels as fractions, shared by every voice. Setters: any
    // thread (negative or NaN times count as 0, levels are kept in 0 … 1); getters return the value in force
    // once the last setting has been taken up. Any thread.
    void setAmpAttackDurationSeconds(float value);
    float getAmpAttackDurationSeconds() const noexcept;
    void setAmpDecayDurationSeconds(float value);
    float getAmpDecayDurationSeconds() const noexcept;
    void setAmpSustainFraction(float value);
    float getAmpSustainFraction() const noexcept;
    void setAmpReleaseDurationSeconds(float value);
    float getAmpReleaseDurationSeconds() const noexcept;
    void setFilterAttackDurationSeconds(float value);
    float getFilterAttackDurationSeconds() const noexcept;
    void setFilterDecayDurationSeconds(float value);
    float getFilterDecayDurationSeconds() const noexcept;
    void setFilterSustainFraction(float value);
    float getFilterSustainFraction() const noexcept;
    void setFilterReleaseDurationSeconds(float value);
    float getFilterReleaseDurationSeconds() const noexcept;

    // Commands that found the queue full and were dropped (note-offs, the pedal and envelope settings are
    // kept aside instead and never dropped). Any thread.
    std::uint64_t droppedCommandCount() const noexcept;
    // The voice at an index below 32, for inspection. Render thread, or any thread while no render runs.
    const VeloraCore::SynthVoice& voice(unsigned index) const noexcept;
    // Voices holding a note. Render thread, or any thread while no render runs.
    unsigned activeVoiceCount() const noexcept;

    // Incremented by every note on, note off, pedal call and voice stop made while rendering; ranks voices by age.
    std::uint32_t eventCounter = 0;
    // Render-thread values (see the class comment).
    float masterVolume = 1.0f;
    float pitchBend = 0.0f;       // semitones
    float vibratoDepth = 0.0f;    // semitones
    float filterCutoff = 4.0f;    // multiple of the note frequency
    float filterStrength = 20.0f; // multiple of the note frequency added at full filter envelope
    float filterResonance = 1.0f; // damping value

private:
    struct Data;

    void submit(const VeloraCore::SamplerCommand& command);
    void apply(const VeloraCore::SamplerCommand& command) noexcept;
    void drainCommands() noexcept;
    void setEnvelopeValue(unsigned which, float value);
    void applyEnvelopeValue(unsigned which, float value) noexcept;
    void playNoteNow(unsigned noteNumber, unsigned velocity, float noteFrequency) noexcept;
    void stopNoteNow(unsigned noteNumber, bool immediate) noexcept;
    void sustainPedalNow(bool down) noexcept;
    void renderBlock(unsigned frames, float* left, float* right) noexcept;

    std::unique_ptr<Data> data_;
};

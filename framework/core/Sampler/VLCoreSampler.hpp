#pragma once

#include "framework/core/Sampler/VLSampleDescriptor.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace VeloraCore {
class MappedSampleBuffer;
class SamplerSampleSet;
class SamplerVoice;
struct SamplerCommand;
} // namespace VeloraCore

// The polyphonic sample player behind the framework's sampler: owns the loaded samples, maps MIDI notes
// and velocities to them, allocates its 64 voices to notes, plays monophonic, legato and glide, keeps the
// sustain pedal, runs a global vibrato LFO and renders every voice into a stereo output.
//
// Threads. A kernel embeds one core and calls `render` on the render thread in chunks of at most 16
// frames; envelopes, LFOs, glide and filter coefficients run once per chunk. The public fields below
// belong to the render thread: the kernel writes its ramped values into them there. From a control or
// MIDI thread, notes, pedal, envelope and `set` calls travel through a bounded lock-free queue that the
// render thread drains at the start of every chunk, while the core is told a render thread is active
// (`setRenderThreadActive`); otherwise (offline set-up, tests) they apply at once. Samples are loaded into
// a set kept aside; building a key map publishes it, together with the samples, by one atomic exchange;
// the render thread hands the set it leaves back to the control thread, which frees it.
class VLCoreSampler {
public:
    static constexpr unsigned kMaxVoices = 64;
    static constexpr unsigned kNoteCount = 128;
    static constexpr unsigned kChunkFrames = 16;

    // Values the kernel sets from other threads with `set`.
    enum class Setting : std::uint8_t {
        isFilterEnabled,
        restartVoiceLFO,
        masterVolume,
        pitchOffset,
        vibratoDepth,
        vibratoFrequency,
        voiceVibratoDepth,
        voiceVibratoFrequency,
        glideRate,
        isMonophonic,
        isLegato,
        isOSC,
        oscWidth,
        isVintageFilterADSR,
        isJunoFilter,
        isGlideOn,
        userCutoff,
        keyATuning,
        numberOfVoices,
        cutoffMultiple,
        keyTracking,
        cutoffEnvelopeStrength,
        filterEnvelopeVelocityScaling,
        linearResonance,
        pitchADSRSemitones,
        loopThruRelease,
    };

    // Control thread.
    VLCoreSampler();
    // Control thread, with no render running.
    ~VLCoreSampler();
    VLCoreSampler(const VLCoreSampler&) = delete;
    VLCoreSampler& operator=(const VLCoreSampler&) = delete;

    // Stores the rate and sets up envelopes, LFOs and voices for it; returns 0. Control thread, no render running.
    int init(double sampleRate);
    // Does nothing. Control thread.
    void deinit() {}

    // Tells the core whether a render thread may call `render` from now on. While active, calls from other
    // threads are queued for the render thread; switching off (with the render stopped) applies what is
    // queued at once. Control thread.
    void setRenderThreadActive(bool active);

    // Adds one sample to the set being loaded (the key map is not rebuilt); false, with nothing loaded, when
    // the descriptor holds no usable audio. Control thread.
    bool loadSampleData(const VLSampleDataDescriptor& descriptor);
    // Empties the set being loaded and silences the sampler. Control thread.
    void unloadAllSamples();
    // Starts a new set being loaded beside the samples in force, which keep sounding until a key map
    // publishes the new set; `abandonSampleLoad` drops the new set and stages the earlier samples again.
    // Control thread.
    void beginSampleLoad();
    void abandonSampleLoad();
    // Rebuilds the key map by nearest root frequency and publishes it with the loaded samples. Control thread.
    void buildSimpleKeyMap();
    // Rebuilds the key map from the note ranges and publishes it with the loaded samples. Control thread.
    void buildKeyMap();
    // Frees sample sets the render thread has left. Control thread.
    void collectRetiredSampleSets();
    // The last key map built is in force (false after unloading). Any thread.
    bool isKeyMapValid() const noexcept;

    // The sample for a note and velocity in the set being played, or null. Render thread.
    VeloraCore::MappedSampleBuffer* lookupSample(unsigned noteNumber, unsigned velocity) const noexcept;
    // Replaces the frequency of one note (0 … 127) for key maps and resumed monophonic notes. Any thread.
    void setNoteFrequency(int noteNumber, float frequency);

    // Note on; `perNoteAdjustment` shifts this note's pitch in semitones. Any thread.
    void playNote(unsigned noteNumber, unsigned velocity, double perNoteAdjustment);
    // Note off; `immediate` silences without release and without consulting the pedal. Any thread.
    void stopNote(unsigned noteNumber, bool immediate);
    // Sustain pedal. Any thread.
    void sustainPedal(bool down);
    // Mutes: new notes are ignored and the next render stops every sounding voice. Any thread.
    void stopAllVoices();
    // Ends the mute. Any thread.
    void restartVoices();
    // Releases every sounding voice, as a note-off the sustain pedal does not hold, and forgets which keys
    // are down; the sampler stays playable. Any thread.
    void releaseAllVoices();
    // Resets the global vibrato phase. Any thread.
    void restartGlobalVibratoLFO();
    // Sets one of the public values below from any thread. Any thread.
    void set(Setting setting, double value);

    // Voice allocation for a note on. Render thread.
    void play(unsigned noteNumber, unsigned velocity, bool anotherKeyWasDown, double perNoteAdjustment) noexcept;
    // Voice release for a note off. Render thread.
    void stop(unsigned noteNumber, bool immediate) noexcept;

    // Adds every voice into outBuffers[0] (left) and outBuffers[1] (right); counts above 16 are rendered as
    // successive chunks of 16. Render thread.
    void render(unsigned channelCount, unsigned sampleCount, float** outBuffers) noexcept;
    // Whether rendering would add nothing: no voice sounding or started since the last chunk,
    // no command waiting, no sample set offered. Render thread.
    bool isQuiet() const noexcept;
    // Moves the vibrato over `sampleCount` frames, as rendering them quiet does. Render thread.
    void skip(unsigned sampleCount) noexcept;

    // Envelope durations in seconds and sustain levels as fractions. Setters: any thread; getters return
    // the last value set. Any thread.
    void setADSRAttackDurationSeconds(float value);
    float getADSRAttackDurationSeconds() const noexcept;
    void setADSRHoldDurationSeconds(float value);
    float getADSRHoldDurationSeconds() const noexcept;
    void setADSRDecayDurationSeconds(float value);
    float getADSRDecayDurationSeconds() const noexcept;
    void setADSRSustainFraction(float value);
    float getADSRSustainFraction() const noexcept;
    void setADSRReleaseHoldDurationSeconds(float value);
    float getADSRReleaseHoldDurationSeconds() const noexcept;
    void setADSRReleaseDurationSeconds(float value);
    float getADSRReleaseDurationSeconds() const noexcept;
    void setFilterAttackDurationSeconds(float value);
    float getFilterAttackDurationSeconds() const noexcept;
    void setFilterDecayDurationSeconds(float value);
    float getFilterDecayDurationSeconds() const noexcept;
    void setFilterSustainFraction(float value);
    float getFilterSustainFraction() const noexcept;
    void setFilterReleaseDurationSeconds(float value);
    float getFilterReleaseDurationSeconds() const noexcept;
    void setPitchAttackDurationSeconds(float value);
    float getPitchAttackDurationSeconds() const noexcept;
    void setPitchDecayDurationSeconds(float value);
    float getPitchDecayDurationSeconds() const noexcept;
    void setPitchSustainFraction(float value);
    float getPitchSustainFraction() const noexcept;
    void setPitchReleaseDurationSeconds(float value);
    float getPitchReleaseDurationSeconds() const noexcept;

    // Commands that found the queue full and were dropped. Any thread.
    std::uint64_t droppedCommandCount() const noexcept;
    // The voice at an index below 64, for inspection. Render thread.
    const VeloraCore::SamplerVoice& voice(unsigned index) const noexcept;
    // Voices sounding now. Render thread.
    unsigned activeVoiceCount() const noexcept;

    // Render-thread values (see the class comment).
    float sampleRate = 44100.0f;
    bool isFilterEnabled = false;
    bool restartVoiceLFO = false;          // reset each voice's vibrato phase at note start
    float masterVolume = 1.0f;
    float pitchOffset = 0.0f;              // semitones added to every voice
    float vibratoDepth = 0.0f;             // global vibrato, semitones
    float vibratoFrequency = 5.0f;         // Hz
    float voiceVibratoDepth = 0.0f;        // semitones
    float voiceVibratoFrequency = 5.0f;    // Hz
    float glideRate = 0.0f;                // seconds per octave; 0 = no glide
    bool isMonophonic = false;
    bool isLegato = false;
    bool isOSC = false;                    // choose samples by `oscWidth` instead of the key velocity
    std::uint32_t oscWidth = 10;
    bool isVintageFilterADSR = false;
    bool isJunoFilter = false;             // smoothed filter instead of the plain one
    bool isGlideOn = true;
    std::uint32_t userCutoff = 22050;      // base cutoff of the vintage form, Hz
    std::uint32_t keyATuning = 440;        // frequency of MIDI note 69, Hz
    std::uint32_t numberOfVoices = 64;     // voices in use, used as 1 … 64
    float cutoffMultiple = 4.0f;           // cutoff as multiple of the note frequency
    float keyTracking = 1.0f;
    float cutoffEnvelopeStrength = 20.0f;
    float filterEnvelopeVelocityScaling = 0.0f;
    float linearResonance = 0.5f;          // damping value
    float pitchADSRSemitones = 0.0f;
    bool loopThruRelease = false;
    bool stoppingAllVoices = false;        // mute

private:
    struct Data;

    void submit(const VeloraCore::SamplerCommand& command);
    void apply(const VeloraCore::SamplerCommand& command) noexcept;
    void applySetting(Setting setting, double value) noexcept;
    void applyEnvelopeValue(unsigned which, float value) noexcept;
    void setEnvelopeValue(unsigned which, float value);
    float envelopeValue(unsigned which) const noexcept;
    void beginChunk() noexcept;
    void drainCommands() noexcept;
    void adoptPendingSampleSet() noexcept;
    void publish(bool simple);
    void publishSet(std::unique_ptr<VeloraCore::SamplerSampleSet> set);
    void renderChunk(unsigned frames, float* left, float* right) noexcept;
    void playNoteNow(unsigned noteNumber, unsigned velocity, double perNoteAdjustment) noexcept;
    void stopNoteNow(unsigned noteNumber, bool immediate) noexcept;
    void sustainPedalNow(bool down) noexcept;
    void releaseAllVoicesNow() noexcept;
    unsigned voiceLimit() const noexcept;

    std::unique_ptr<Data> data_;
};

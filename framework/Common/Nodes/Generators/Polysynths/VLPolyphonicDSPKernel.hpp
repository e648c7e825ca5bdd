#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicParameter.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLWaveTableSlots.hpp"
#include "framework/core/ParameterRamper.hpp"
#include "framework/core/Sampler/SamplerCommandQueue.hpp"
#include "framework/core/VLSoundpipeKernel.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/soundpipe/sp_adsr.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The velocity amplitude of most voices: (velocity / 127)^2. Any thread.
constexpr double squaredVelocityAmplitude(int velocity) noexcept {
    const double v = static_cast<double>(velocity) / 127.0;
    return v * v;
}

// The kernel base of the polyphonic instruments (the oscillator banks and the filter
// synths): one voice per MIDI note number, the list of sounding voices and their stage
// machine, MIDI, the parameter values and their ramps, the wave tables, and the order of
// a render call. A family supplies its parameter table and its voices' bodies.
//
// Parameters, by address: the family's table gives the range every tree value and ramp is
// held to (`setParameter`, `startRamp`) and the range of the unit's direct setter.
//
// Threads: note calls and direct setters come from any thread. While the kernel is live
// (its unit has render resources) they travel through one bounded lock-free queue that the
// render thread drains at the start of each cycle (`renderCycle`); otherwise they act at
// once. A full queue drops a note on or a setter call; a release or reset that does not fit
// is kept in a flag of its own and acts at the next cycle, so no note is left hanging. Note numbers above 127 are ignored everywhere;
// velocities above 127 count as 127.
//
// Render: ramps advance by the frames rendered; the voices sum one mono signal, and half of
// it goes to every buffer of the output list. Silent voices cost nothing.
class VLPolyphonicDSPKernel : public VLSoundpipeKernel {
public:
    static constexpr int kNoteCount = 128;
    // The longest stretch the voices render at once; longer segments render in stretches.
    static constexpr std::uint32_t kMaximumStretch = 4096;
    // A released voice whose envelope falls below this leaves the list.
    static constexpr double kSilence = 0.00001;

    enum Stage : int { stageOff = 0, stageOn = 1, stageRelease = 2 };

    // One voice: its place in the list of sounding voices, its stage, gate and amplitude
    // envelope. Members add their oscillator modules and bodies. Render thread unless said.
    class NoteState {
    public:
        // Control thread.
        explicit NoteState(VLPolyphonicDSPKernel& owner) : kernel(&owner) {}
        virtual ~NoteState() = default;
        NoteState(const NoteState&) = delete;
        NoteState& operator=(const NoteState&) = delete;

        // Prepares the modules for a new note; false when a table it needs is missing (the
        // note then stays silent).
        virtual bool init() noexcept = 0;
        // Silent and out of the stage machine: stage off, amplitude 0, tables let go.
        virtual void clear() noexcept;
        // The member's part of a note on: the note's frequency and velocity.
        virtual void start(float frequency, int velocity) noexcept = 0;
        // Adds `frameCount` frames of the voice to `out`.
        virtual void run(std::uint32_t frameCount, float* out) noexcept = 0;

        // Starts (velocity above 0) or releases (velocity 0) the voice.
        void noteOn(int note, int velocity, float frequency) noexcept;
        // The same at the equal-tempered frequency of `note` (A 440 Hz at note 69).
        void noteOn(int note, int velocity) noexcept;

        NoteState* next = nullptr;
        NoteState* prev = nullptr;
        VLPolyphonicDSPKernel* kernel;
        int stage = stageOff;
        float internalGate = 0.0f;
        float amp = 0.0f;
        sp_adsr adsr;

    protected:
        // Once per run, in both families (whose addresses 0 to 4 are the attack, decay,
        // sustain, release and bend): the member's own values into `oscillator`, the envelope's
        // times and level into `adsr`; returns `frequency` bent, held to 0 ... 22050 Hz.
        template <class Member, class Oscillator>
        float prepareRun(Oscillator& oscillator, const float* values, float frequency) noexcept {
            float own[std::size(Member::own) + 1] = {};
            for (std::size_t i = 0; i < std::size(Member::own); ++i) own[i] = values[Member::own[i]];
            oscillator.configure(own);
            adsr.atk = values[0];
            adsr.dec = values[1];
            adsr.sus = values[2];
            adsr.rel = values[3];
            return std::clamp(frequency * std::exp2(values[4] / 12.0f), 0.0f, 22050.0f);
        }
        // After a run: a released voice whose envelope has fallen silent leaves the list.
        void finishRun() noexcept;
    };

    // Control thread.
    explicit VLPolyphonicDSPKernel(std::span<const VLPolyphonicParameter> table);
    ~VLPolyphonicDSPKernel() override;

    // The base's init, then every ramper's requested value becomes current. Control thread,
    // not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    // Silences every voice, empties the list, marks the kernel set up and clears the
    // rampers' change counts (their values stay). Render thread while live, else control.
    virtual void reset() noexcept;

    // Tree values: the requested value of `address`'s ramper, held to its range; unknown
    // addresses are ignored (and read 0). Any thread.
    void setParameter(AUParameterAddress address, float value) noexcept;
    float getParameter(AUParameterAddress address) const noexcept;
    // A ramp of `duration` frames (0: at once) to `value`, held to the range. Render thread.
    void startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept override;
    // The unit's direct setter: `value` held to the setter's range holds from the next
    // render call without a ramp; returns the value held, or 0 for an unknown address. Any thread.
    float setDirectly(AUParameterAddress address, float value) noexcept;

    // Note calls. Any thread.
    void startNote(int note, int velocity) noexcept;
    void startNote(int note, int velocity, float frequency) noexcept;
    void stopNote(int note) noexcept;
    // `reset` from outside: at once, or at the next cycle while live. Any thread.
    void requestReset() noexcept;

    // Three-byte events on any channel: note on, note off, and controller 123 (all notes
    // off, without release). Render thread.
    void handleMIDIEvent(const AUMIDIEvent& event) noexcept override;

    // The output list of the next cycle. Render thread.
    void setBuffer(AudioBufferList* outBufferList) noexcept { outBufferListPtr = outBufferList; }
    // One cycle: the queued calls, then the events and frames. Render thread.
    void renderCycle(const AudioTimeStamp* timestamp, std::uint32_t frameCount, const AURenderEvent* events) noexcept;
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept final;

    // Whether render cycles run (the unit's render resources exist). Control thread.
    void setLive(bool live) noexcept;
    bool isLive() const noexcept { return live_.load(std::memory_order_acquire); }
    // Whether the kernel has been reset once (the unit's `isSetUp`). Any thread.
    bool isResetted() const noexcept { return resetted_.load(std::memory_order_acquire); }

    // Voices and the list. Render thread (or while not live).
    NoteState& noteState(int note) noexcept { return *noteStates_[static_cast<std::size_t>(note)]; }
    NoteState* playingNotes = nullptr;
    int playingNotesCount = 0;

    // The value of `address` in force for the present render call. Render thread.
    float value(AUParameterAddress address) const noexcept { return values_[address]; }
    const float* values() const noexcept { return values_.data(); }
    // The rate given to `init` (the modules' and the modulations' rate).
    double renderRate() const noexcept { return renderRate_; }

    // Scratch of `kMaximumStretch` frames for the voice that runs (0 and 1). Render thread.
    float* scratch(int i) noexcept { return scratch_[static_cast<std::size_t>(i)].data(); }

    VLWaveTableSlots& tables() noexcept { return tables_; }
    const VLWaveTableSlots& tables() const noexcept { return tables_; }

    AudioBufferList* outBufferListPtr = nullptr;

protected:
    // Fills the voice array; a member kernel's constructor calls it once. Control thread.
    template <class Voice, class Owner>
    void makeVoices(Owner& owner) {
        for (auto& voice : noteStates_) voice = std::make_unique<Voice>(owner);
    }
    // Computes what every voice of the stretch shares (vibrato, LFO). Render thread.
    virtual void prepareStretch(std::uint32_t frameCount) noexcept = 0;
    // Adds every sounding voice of the stretch to `mix`, in list order, each voice's run
    // after the previous one's. A family may overlap its voices' work as long as each frame's
    // sum keeps that order. Render thread.
    virtual void runVoices(std::uint32_t frameCount, float* mix) noexcept;

private:
    using Command = VeloraCore::SamplerCommand;
    void apply(const Command& command) noexcept;
    void submit(const Command& command) noexcept;
    void applyDirect(AUParameterAddress address, float value) noexcept;
    void allNotesOff() noexcept;
    void drain() noexcept;
    void stepRamps(std::uint32_t frameCount) noexcept;

    std::span<const VLPolyphonicParameter> table_;
    std::array<const VLPolyphonicParameter*, kPolyphonicAddressCount> rows_{};
    std::array<std::unique_ptr<ParameterRamper>, kPolyphonicAddressCount> rampers_;
    std::array<float, kPolyphonicAddressCount> values_{};
    std::array<std::unique_ptr<NoteState>, kNoteCount> noteStates_;
    std::vector<float> mix_;
    std::array<std::vector<float>, 2> scratch_;
    VeloraCore::SamplerCommandQueue queue_;
    std::array<std::atomic<bool>, kNoteCount> releasePending_{};
    std::atomic<bool> resetPending_{false};
    VLWaveTableSlots tables_;
    double renderRate_ = 44100.0;
    std::atomic<bool> live_{false};
    std::atomic<bool> resetted_{false};
};

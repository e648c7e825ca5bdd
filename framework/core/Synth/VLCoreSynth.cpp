/*
 * Turns notes, pedal moves and envelope settings into voice actions, and mixes the voices in
 * blocks of at most 16 frames. Each request goes through `submit`, which either applies it on the
 * calling thread or queues it, with flags as a fallback when the queue is full. `render` drains
 * both before a block and then runs one control step of vibrato, envelopes and filters for the
 * voices that hold a note. All state sits in one heap record whose stacks and parameter records
 * the voices point into. `init` must run before notes or rendering have any effect on the voices.
 */
#include "framework/core/Synth/VLCoreSynth.hpp"

#include "framework/core/Sampler/ADSREnvelope.hpp"
#include "framework/core/Sampler/FunctionTable.hpp"
#include "framework/core/Sampler/FunctionTableOscillator.hpp"
#include "framework/core/Sampler/SamplerCommandQueue.hpp"
#include "framework/core/Sampler/SustainPedalLogic.hpp"
#include "framework/core/Synth/Envelope.hpp"
#include "framework/core/Synth/SynthVoice.hpp"
#include "framework/core/Synth/WaveStack.hpp"

#include <algorithm>
#include <array>
#include <cmath>

using VeloraCore::ADSREnvelopeParameters;
using VeloraCore::SamplerCommand;
using VeloraCore::SynthVoice;

namespace {

// Envelope values in the order of the setters: four amplitude, four filter.
enum EnvelopeValue : unsigned {
    ampAttack,
    ampDecay,
    ampSustain,
    ampRelease,
    // `applyEnvelopeValue` tells the two groups apart by `which < filterAttack`, so the amplitude
    // values must stay in front of this one.
    filterAttack,
    filterDecay,
    filterSustain,
    filterRelease,
    // Sizes the shadow array and bounds the loops over it, so a new value belongs above this
    // entry.
    envelopeValueCount,
};

bool isSustain(unsigned which) { return which == ampSustain || which == filterSustain; }

// A negative length would be an endless segment; levels stay in 0 … 1.
float sanitized(unsigned which, float value) {
    // Tested first because `std::max(NaN, 0.0f)` returns its first argument and would let the NaN
    // through. Otherwise a sustain of 1.7 becomes 1.0 and a time of -0.5 becomes 0.
    if (std::isnan(value)) {
        return 0.0f;
    }
    return isSustain(which) ? std::clamp(value, 0.0f, 1.0f) : std::max(value, 0.0f);
}

// Note-offs that found the queue full, per note.
constexpr std::uint8_t kPendingRelease = 1;
// The two values are separate bits, so one note can have both waiting; `drainCommands` then lets
// the immediate stop win (1 | 2 = 3, and 3 & 2 is not 0).
constexpr std::uint8_t kPendingStop = 2;

// The default curve of the voices' segment envelope: initial level, final level, seconds.
constexpr std::array<VeloraCore::EnvelopeSegmentParameters, 6> kSegments = {{
    {0.0f, 0.2f, 0.01f},
    {0.2f, 0.2f, 1.0f},
    {0.2f, 0.0f, 0.5f},
    {0.0f, 1.0f, 0.1f},
    {1.0f, 0.0f, 0.5f},
    {0.0f, 0.0f, 0.5f},
}};

} // namespace

// The voices keep raw pointers to the stacks and parameter records in here. The record is
// allocated once and the core cannot be copied, so those addresses hold for the core's lifetime.
struct VLCoreSynth::Data {
    // Render side, written by `init` before any render runs.
    std::array<SynthVoice, kVoiceCount> voices;
    VeloraCore::WaveStack osc1Stack;
    VeloraCore::WaveStack osc2Stack;
    VeloraCore::WaveStack osc3Stack;
    VeloraCore::FunctionTableOscillator vibrato;
    VeloraCore::SustainPedalLogic pedalLogic;
    VeloraCore::SynthVoiceParameters voiceParameters;
    ADSREnvelopeParameters ampParameters;
    ADSREnvelopeParameters filterParameters;
    std::array<VeloraCore::EnvelopeSegmentParameters, 6> segments = kSegments;
    VeloraCore::EnvelopeParameters segmentParameters;
    // Takes the right side when the caller gives no right buffer; one block long, so it is reused
    // for each block.
    std::array<float, kBlockFrames> scratch{};
    bool ready = false; // `init` has run

    // Hand-over from other threads.
    VeloraCore::SamplerCommandQueue commands;
    std::atomic<bool> renderActive{false};
    std::atomic<std::uint64_t> dropped{0};
    // Last sanitized setting of each envelope value. The getters read it, and `drainCommands`
    // reloads from it when a setting did not fit in the queue.
    std::array<std::atomic<float>, envelopeValueCount> envelopeShadow{};
    std::atomic<bool> envelopesPending{false};
    std::array<std::atomic<std::uint8_t>, kNoteCount> pendingStops{};
    std::atomic<int> pendingPedal{-1}; // −1 none, else 0 up or 1 down
};

VLCoreSynth::VLCoreSynth() : data_(std::make_unique<Data>()) {
    Data& d = *data_;
    // Until a setter runs, the getters report 0 seconds for the times and 1.0 for the sustain
    // levels.
    for (unsigned i = 0; i < envelopeValueCount; ++i) {
        d.envelopeShadow[i].store(isSustain(i) ? 1.0f : 0.0f);
    }
    // Linked here and not in `init`, because a setter may be applied before `init` and calls
    // `updateParams` on every voice.
    for (SynthVoice& v : d.voices) {
        v.ampEnvelope.parameters = &d.ampParameters;
        v.filterEnvelope.parameters = &d.filterParameters;
    }
}

// Defaulted here because `unique_ptr` needs the complete `Data` to delete it, and the header only
// declares that type.
VLCoreSynth::~VLCoreSynth() = default;

int VLCoreSynth::init(double sampleRate) {
    Data& d = *data_;
    {
        // One table serves all three waveforms in turn: `initStack` copies the samples into its
        // own level 0, so the table can be overwritten and then freed at the end of this scope.
        VeloraCore::FunctionTable table;
        table.init(VeloraCore::WaveStack::kSourceSize);
        table.sawtooth(0.2f);
        d.osc1Stack.initStack(table.values.get(), VeloraCore::WaveStack::kMaxHarmonic);
        table.square(0.4f, 0.01f);
        d.osc2Stack.initStack(table.values.get(), VeloraCore::WaveStack::kMaxHarmonic);
        table.triangle(0.5f);
        d.osc3Stack.initStack(table.values.get(), VeloraCore::WaveStack::kMaxHarmonic);
    }
    // 0.0625 is 1 / 16, one envelope step per block: 48000 Hz gives 3000 steps per second. It has
    // to change together with `kBlockFrames`, or envelope times would no longer match real
    // seconds.
    const auto controlRate = static_cast<float>(sampleRate * 0.0625);
    d.ampParameters.updateSampleRate(controlRate);
    d.filterParameters.updateSampleRate(controlRate);
    d.vibrato.table.init(256);
    d.vibrato.table.sinusoid(1.0f);
    // `renderBlock` takes one vibrato sample per block, so the oscillator runs at the block rate.
    // At 48000 Hz that is 3000 samples per second, and one 5 Hz cycle spans 600 blocks.
    d.vibrato.init(sampleRate / kBlockFrames, 5.0f, 256);
    d.voiceParameters = VeloraCore::SynthVoiceParameters{};
    d.segments = kSegments;
    d.segmentParameters.init(static_cast<float>(sampleRate / kBlockFrames), static_cast<int>(d.segments.size()),
                             d.segments.data(), 3, 0, 5);
    for (SynthVoice& v : d.voices) {
        v.init(sampleRate, &d.osc1Stack, &d.osc2Stack, &d.osc3Stack, &d.voiceParameters, &d.segmentParameters);
    }
    // Set last, since `play` and `renderBlock` do nothing until it is true. A note-on before that
    // still reaches the pedal logic and the event counter.
    d.ready = true;
    return 0;
}

// Only the change from active to inactive drains. Without that, a note-off queued after the last
// block would wait until rendering was switched on again.
void VLCoreSynth::setRenderThreadActive(bool active) {
    Data& d = *data_;
    if (!active && d.renderActive.load()) {
        d.renderActive.store(false);
        // No render runs now: take over what was meant for it.
        drainCommands();
        return;
    }
    d.renderActive.store(active);
}

// MARK: Commands

void VLCoreSynth::playNote(unsigned noteNumber, unsigned velocity, float noteFrequency) {
    if (noteNumber >= kNoteCount) {
        return;
    }
    // The velocity is limited before it is narrowed to 8 bits; 256 would otherwise wrap to 0 and
    // give a silent note. Values from 128 to 255 pass and give a volume above 1.
    submit({SamplerCommand::Type::playNote, static_cast<std::uint8_t>(noteNumber),
            static_cast<std::uint8_t>(std::min(velocity, 255u)), noteFrequency});
}

void VLCoreSynth::stopNote(unsigned noteNumber, bool immediate) {
    if (noteNumber >= kNoteCount) {
        return;
    }
    // The command has no field for `immediate`, so it travels as velocity 1 or 0, which `submit`
    // and `apply` both test against 0.
    submit({SamplerCommand::Type::stopNote, static_cast<std::uint8_t>(noteNumber), immediate ? std::uint8_t{1} : std::uint8_t{0},
            0.0});
}

void VLCoreSynth::sustainPedal(bool down) {
    submit({SamplerCommand::Type::sustainPedal, 0, down ? std::uint8_t{1} : std::uint8_t{0}, 0.0});
}

// Applies the command on the calling thread while no render thread is active, else queues it. When
// the queue is full, what happens depends on the type: a lost note-on costs one note, but a lost
// note-off could leave a voice sounding on.
void VLCoreSynth::submit(const SamplerCommand& command) {
    Data& d = *data_;
    if (!d.renderActive.load(std::memory_order_acquire)) {
        apply(command);
        return;
    }
    if (d.commands.push(command)) {
        return;
    }
    // A full queue never loses a note-off, the pedal or a setting: they wait in flags of their own.
    using Type = SamplerCommand::Type;
    switch (command.type) {
    case Type::stopNote:
        d.pendingStops[command.note].fetch_or(command.velocity != 0 ? kPendingStop : kPendingRelease,
                                              std::memory_order_acq_rel);
        break;
    // One slot, so the latest position wins: down then up before the next drain leaves just the
    // up.
    case Type::sustainPedal: d.pendingPedal.store(command.velocity != 0 ? 1 : 0, std::memory_order_release); break;
    case Type::setEnvelopeValue: d.envelopesPending.store(true, std::memory_order_release); break;
    default: d.dropped.fetch_add(1, std::memory_order_relaxed); break;
    }
}

// Queued commands go first, then the overflow flags, so a note-on already in the queue is applied
// before a note-off that no longer fitted behind it.
void VLCoreSynth::drainCommands() noexcept {
    Data& d = *data_;
    SamplerCommand c;
    // Bounded: commands pushed while draining wait for the next block.
    for (std::size_t i = 0; i < VeloraCore::SamplerCommandQueue::kCapacity && d.commands.pop(c); ++i) {
        apply(c);
    }
    // The flag is cleared before the shadows are read, so a setter that arrives during the loop
    // raises it again for the next block. Its release store pairs with this exchange, which makes
    // the relaxed shadow writes visible. One flag covers all the values, so all of them are
    // reapplied.
    if (d.envelopesPending.exchange(false, std::memory_order_acq_rel)) {
        for (unsigned which = 0; which < envelopeValueCount; ++which) {
            applyEnvelopeValue(which, d.envelopeShadow[which].load(std::memory_order_relaxed));
        }
    }
    // Taken before the waiting note-offs, so those are judged against the newest pedal position.
    const int pedal = d.pendingPedal.exchange(-1, std::memory_order_acq_rel);
    if (pedal >= 0) {
        sustainPedalNow(pedal != 0);
    }
    for (unsigned note = 0; note < kNoteCount; ++note) {
        // A plain load skips idle notes, which spares up to 128 atomic exchanges in each block.
        if (d.pendingStops[note].load(std::memory_order_relaxed) == 0) {
            continue;
        }
        const std::uint8_t pending = d.pendingStops[note].exchange(0, std::memory_order_acq_rel);
        if (pending != 0) {
            stopNoteNow(note, (pending & kPendingStop) != 0);
        }
    }
}

void VLCoreSynth::apply(const SamplerCommand& c) noexcept {
    using Type = SamplerCommand::Type;
    switch (c.type) {
    case Type::playNote: playNoteNow(c.note, c.velocity, static_cast<float>(c.value)); break;
    case Type::stopNote: stopNoteNow(c.note, c.velocity != 0); break;
    case Type::sustainPedal: sustainPedalNow(c.velocity != 0); break;
    case Type::setEnvelopeValue: applyEnvelopeValue(c.note, static_cast<float>(c.value)); break;
    default: break;
    }
}

// MARK: Notes

void VLCoreSynth::playNoteNow(unsigned noteNumber, unsigned velocity, float noteFrequency) noexcept {
    ++eventCounter;
    data_->pedalLogic.keyDownAction(noteNumber);
    play(noteNumber, velocity, noteFrequency);
}

// An immediate stop bypasses the pedal logic. Otherwise `keyUpAction` decides: when it returns
// false the voice keeps sounding, and `sustainPedalNow` releases it later.
void VLCoreSynth::stopNoteNow(unsigned noteNumber, bool immediate) noexcept {
    ++eventCounter;
    if (immediate) {
        stop(noteNumber, true);
    } else if (data_->pedalLogic.keyUpAction(noteNumber)) {
        stop(noteNumber, false);
    }
}

void VLCoreSynth::sustainPedalNow(bool down) noexcept {
    Data& d = *data_;
    ++eventCounter;
    if (down) {
        d.pedalLogic.pedalDown();
        return;
    }
    // All notes let go by one pedal lift carry the same event number; a held note that no longer
    // has a voice is passed over by `stop`.
    d.pedalLogic.pedalUpReleasing([this](unsigned note) { stop(note, false); });
}

void VLCoreSynth::play(unsigned noteNumber, unsigned velocity, float noteFrequency) noexcept {
    Data& d = *data_;
    if (!d.ready) {
        return;
    }
    const float volume = static_cast<float>(velocity) / 127.0f;
    const int note = static_cast<int>(noteNumber);
    // A voice already on this note is looked for before a free one, so a repeated note reuses its
    // voice. Only the volume is passed on; `noteFrequency` is not used in this case.
    for (SynthVoice& v : d.voices) {
        if (v.noteNumber == note) {
            v.restart(eventCounter, volume);
            return;
        }
    }
    for (SynthVoice& v : d.voices) {
        if (v.noteNumber < 0) {
            v.start(eventCounter, noteNumber, noteFrequency, volume);
            return;
        }
    }
    // Every voice sounds: take the oldest releasing one, else the oldest; a later voice must be strictly older.
    constexpr int kReleaseSegment = 5;
    SynthVoice* oldestReleasing = nullptr;
    SynthVoice* oldest = nullptr;
    std::uint32_t releasingAge = 0;
    std::uint32_t age = 0;
    for (SynthVoice& v : d.voices) {
        // Unsigned subtraction keeps the age right when the counter wraps: counter 2 and stamp
        // 4294967294 give an age of 4.
        const std::uint32_t a = eventCounter - v.eventCount;
        // The null test lets the first releasing voice in even at age 0, where `a > releasingAge`
        // would fail. With a held voice of age 9 and releasing voices of ages 4 and 7, the one of
        // age 7 is taken.
        if (v.ampEnvelope.currentSegment() == kReleaseSegment && (oldestReleasing == nullptr || a > releasingAge)) {
            oldestReleasing = &v;
            releasingAge = a;
        }
        if (oldest == nullptr || a > age) {
            oldest = &v;
            age = a;
        }
    }
    SynthVoice* taken = oldestReleasing != nullptr ? oldestReleasing : oldest;
    taken->restart(eventCounter, noteNumber, noteFrequency, volume);
}

void VLCoreSynth::stop(unsigned noteNumber, bool immediate) noexcept {
    const int note = static_cast<int>(noteNumber);
    for (SynthVoice& v : data_->voices) {
        if (v.noteNumber == note) {
            if (immediate) {
                v.stop(eventCounter);
            } else {
                v.release(eventCounter);
            }
            return;
        }
    }
}

// MARK: Rendering

void VLCoreSynth::render(unsigned /*channelCount*/, unsigned sampleCount, float** outBuffers) noexcept {
    Data& d = *data_;
    if (outBuffers == nullptr || outBuffers[0] == nullptr) {
        return;
    }
    float* const left = outBuffers[0];
    float* const right = outBuffers[1];
    for (unsigned offset = 0; offset < sampleCount; offset += kBlockFrames) {
        // 40 frames become blocks of 16, 16 and 8. The short block still counts as a full control
        // step for vibrato and envelopes.
        const unsigned frames = std::min(kBlockFrames, sampleCount - offset);
        // Checked per block, so in a long render a new command takes effect at the next 16-frame
        // boundary and not at the next call.
        if (d.renderActive.load(std::memory_order_acquire)) {
            drainCommands();
        }
        if (right != nullptr) {
            renderBlock(frames, left + offset, right + offset);
        } else {
            // A single output buffer takes the left side only.
            d.scratch.fill(0.0f);
            renderBlock(frames, left + offset, d.scratch.data());
        }
    }
}

void VLCoreSynth::renderBlock(unsigned frames, float* left, float* right) noexcept {
    Data& d = *data_;
    if (!d.ready) {
        return;
    }
    // Advanced before the voice loop, so the vibrato keeps its phase moving while no voice sounds,
    // and all voices in a block share one value.
    const float lfo = d.vibrato.nextSample();
    // Semitones to a frequency ratio: a bend of 12 with no vibrato gives 2, a bend of -12 gives
    // 0.5.
    const float pitch = std::exp2((pitchBend + vibratoDepth * lfo) / 12.0f);
    for (SynthVoice& v : d.voices) {
        if (v.noteNumber < 0) {
            continue;
        }
        if (v.prepToGetSamples(masterVolume, pitch, filterCutoff, filterStrength, filterResonance)) {
            // The envelope has ended: this voice is freed (not some other voice that shares its note number).
            ++eventCounter;
            v.stop(eventCounter);
            continue;
        }
        v.getSamples(static_cast<int>(frames), left, right);
    }
}

// MARK: Envelope settings

void VLCoreSynth::setEnvelopeValue(unsigned which, float value) {
    const float v = sanitized(which, value);
    data_->envelopeShadow[which].store(v, std::memory_order_relaxed);
    submit({SamplerCommand::Type::setEnvelopeValue, static_cast<std::uint8_t>(which), 0, v});
}

// Times become counts of control steps: 0.2 s at a control rate of 3000 is 600. The parameter
// record is shared, but each voice has its own envelope, so `updateParams` runs on all voices,
// free ones included. An unknown index returns before that.
void VLCoreSynth::applyEnvelopeValue(unsigned which, float value) noexcept {
    Data& d = *data_;
    const bool amplitude = which < filterAttack;
    ADSREnvelopeParameters& p = amplitude ? d.ampParameters : d.filterParameters;
    switch (which) {
    case ampAttack:
    case filterAttack: p.attackSamples = value * p.sampleRateHz; break;
    case ampDecay:
    case filterDecay: p.decaySamples = value * p.sampleRateHz; break;
    case ampSustain:
    case filterSustain: p.sustainFraction = value; break;
    case ampRelease:
    case filterRelease: p.releaseSamples = value * p.sampleRateHz; break;
    default: return;
    }
    for (SynthVoice& v : d.voices) {
        (amplitude ? v.ampEnvelope : v.filterEnvelope).updateParams();
    }
}

float VLCoreSynth::getAmpAttackDurationSeconds() const noexcept { return data_->envelopeShadow[ampAttack].load(); }
float VLCoreSynth::getAmpDecayDurationSeconds() const noexcept { return data_->envelopeShadow[ampDecay].load(); }
float VLCoreSynth::getAmpSustainFraction() const noexcept { return data_->envelopeShadow[ampSustain].load(); }
float VLCoreSynth::getAmpReleaseDurationSeconds() const noexcept { return data_->envelopeShadow[ampRelease].load(); }
float VLCoreSynth::getFilterAttackDurationSeconds() const noexcept {
    return data_->envelopeShadow[filterAttack].load();
}
float VLCoreSynth::getFilterDecayDurationSeconds() const noexcept { return data_->envelopeShadow[filterDecay].load(); }
float VLCoreSynth::getFilterSustainFraction() const noexcept { return data_->envelopeShadow[filterSustain].load(); }
float VLCoreSynth::getFilterReleaseDurationSeconds() const noexcept {
    return data_->envelopeShadow[filterRelease].load();
}

void VLCoreSynth::setAmpAttackDurationSeconds(float value) { setEnvelopeValue(ampAttack, value); }
void VLCoreSynth::setAmpDecayDurationSeconds(float value) { setEnvelopeValue(ampDecay, value); }
void VLCoreSynth::setAmpSustainFraction(float value) { setEnvelopeValue(ampSustain, value); }
void VLCoreSynth::setAmpReleaseDurationSeconds(float value) { setEnvelopeValue(ampRelease, value); }
void VLCoreSynth::setFilterAttackDurationSeconds(float value) { setEnvelopeValue(filterAttack, value); }
void VLCoreSynth::setFilterDecayDurationSeconds(float value) { setEnvelopeValue(filterDecay, value); }
void VLCoreSynth::setFilterSustainFraction(float value) { setEnvelopeValue(filterSustain, value); }
void VLCoreSynth::setFilterReleaseDurationSeconds(float value) { setEnvelopeValue(filterRelease, value); }

// MARK: Inspection

std::uint64_t VLCoreSynth::droppedCommandCount() const noexcept { return data_->dropped.load(); }

const SynthVoice& VLCoreSynth::voice(unsigned index) const noexcept {
    // An index past the end gives the last voice: 40 returns voice 31.
    return data_->voices[std::min(index, kVoiceCount - 1)];
}

// A voice in release or fading out still counts, since its note number stays at 0 or above until
// it is freed.
unsigned VLCoreSynth::activeVoiceCount() const noexcept {
    unsigned count = 0;
    for (const SynthVoice& v : data_->voices) {
        count += v.noteNumber >= 0 ? 1u : 0u;
    }
    return count;
}

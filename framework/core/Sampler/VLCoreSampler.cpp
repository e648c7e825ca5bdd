// Samples, key maps, commands, settings and envelope parameters of the core; notes and rendering are in
// VLCoreSamplerVoices.cpp.

#include "framework/core/Sampler/VLCoreSampler.hpp"

#include "framework/core/Sampler/SaturatingConversion.hpp"
#include "framework/core/Sampler/VLCoreSamplerData.hpp"

#include <algorithm>
#include <cmath>

using VeloraCore::ADSREnvelopeParameters;
using VeloraCore::AHDSHREnvelopeParameters;
using VeloraCore::MappedSampleBuffer;
using VeloraCore::SamplerCommand;
using VeloraCore::SamplerSampleSet;
using VeloraCore::SamplerVoice;

namespace {

// Envelope values in the order of the setters: six amplitude, four filter, four pitch.
enum EnvelopeValue : unsigned {
    // The order matters: `applyEnvelopeValue` picks the envelope to refresh by comparing with
    // `ampRelease` and `filterRelease`, so a new value must go inside its own group. The
    // constructor checks the total against `Data::kEnvelopeValueCount`.
    ampAttack,
    ampHold,
    ampDecay,
    ampSustain,
    ampReleaseHold,
    ampRelease,
    filterAttack,
    filterDecay,
    filterSustain,
    filterRelease,
    pitchAttack,
    pitchDecay,
    pitchSustain,
    pitchRelease,
    envelopeValueCount,
};

bool isSustain(unsigned which) { return which == ampSustain || which == filterSustain || which == pitchSustain; }

// Durations never go negative (a negative length would be an endless segment); levels stay in 0 … 1.
float sanitizedEnvelopeValue(unsigned which, float value) {
    // Must come first, since both `std::clamp` and `std::max` below would return NaN unchanged.
    // After it, a duration of -0.5 becomes 0 and a sustain of 1.5 becomes 1.
    if (std::isnan(value)) {
        return 0.0f;
    }
    return isSustain(which) ? std::clamp(value, 0.0f, 1.0f) : std::max(value, 0.0f);
}

} // namespace

VLCoreSampler::VLCoreSampler() : data_(std::make_unique<Data>()) {
    static_assert(envelopeValueCount == Data::kEnvelopeValueCount);
    Data& d = *data_;
    for (unsigned n = 0; n < kNoteCount; ++n) {
        d.noteFrequencies[n] = SamplerSampleSet::equalTemperedHz(static_cast<int>(n));
    }
    // Two copies, one for each side: `setNoteFrequency` writes the control copy at once, while
    // `noteFrequencies` changes only when the command is applied.
    d.controlNoteFrequencies = d.noteFrequencies;
    for (unsigned i = 0; i < envelopeValueCount; ++i) {
        d.envelopeShadow[i].store(isSustain(i) ? 1.0f : 0.0f);
    }
    // The voices share one set of parameters per envelope through pointers. They also point at
    // `glideRate`, a member of this object, so the sampler must stay at the same address for as
    // long as its voices are used.
    for (SamplerVoice& v : d.voices) {
        v.ampEnvelope.parameters = &d.ampEnvelopeParameters;
        v.filterEnvelope.parameters = &d.filterEnvelopeParameters;
        v.pitchEnvelope.parameters = &d.pitchEnvelopeParameters;
        v.glideRate = &glideRate;
        v.noteFrequency = 0.0f;
    }
}

VLCoreSampler::~VLCoreSampler() { unloadAllSamples(); }

int VLCoreSampler::init(double rate) {
    Data& d = *data_;
    sampleRate = static_cast<float>(rate);
    // Envelopes and the global vibrato are set up for one step per chunk, not per frame. If a
    // chunk had 16 frames, 48000 Hz would give 3000 steps a second.
    const auto controlRate = static_cast<float>(rate / kChunkFrames);
    d.ampEnvelopeParameters.updateSampleRate(controlRate);
    d.filterEnvelopeParameters.updateSampleRate(controlRate);
    d.pitchEnvelopeParameters.updateSampleRate(controlRate);
    // Kept for `setEnvelopeValue`, which needs the rate on the control side without reading the
    // parameter records.
    d.controlEnvelopeRate = controlRate;
    d.vibratoLFO.table.init(256);
    d.vibratoLFO.table.sinusoid(1.0f);
    d.vibratoLFO.init(rate / kChunkFrames, 5.0f, 256);
    for (SamplerVoice& v : d.voices) {
        v.init(rate);
    }
    d.restartVoiceLFOGiven = false;
    d.voicesMayStart = true;
    return 0;
}

void VLCoreSampler::setRenderThreadActive(bool isActive) {
    Data& d = *data_;
    // Rendering must have ended before this is called with false, because the calling thread now
    // does work that otherwise belongs to the render thread. The flag drops first, so that
    // `submit` and `publishSet` act directly from here on.
    if (!isActive && d.renderActive.load()) {
        d.renderActive.store(false);
        // No render runs now: take over what was meant for it.
        adoptPendingSampleSet();
        // Comes after the adoption, which can stop all voices: notes started from the queue any
        // earlier would be cut off again.
        drainCommands();
        collectRetiredSampleSets();
        return;
    }
    d.renderActive.store(isActive);
}

// MARK: Samples and key maps

bool VLCoreSampler::loadSampleData(const VLSampleDataDescriptor& desc) {
    Data& d = *data_;
    // Sets that have been handed back are freed here, on the loading side, so the render thread
    // does not have to release memory.
    collectRetiredSampleSets();
    // The rate test is written as a negated comparison so that NaN fails it too; infinity passes
    // it and needs the separate check.
    if (desc.data == nullptr || desc.sampleCount <= 0 || desc.channelCount < 1 || !(desc.sampleRate > 0.0f) ||
        !std::isfinite(desc.sampleRate)) {
        return false;
    }
    auto buffer = std::make_shared<MappedSampleBuffer>();
    const VLSampleDescriptor& s = desc.sampleDescriptor;
    buffer->minimumNoteNumber = s.minimumNoteNumber;
    buffer->maximumNoteNumber = s.maximumNoteNumber;
    buffer->minimumVelocity = s.minimumVelocity;
    buffer->maximumVelocity = s.maximumVelocity;
    buffer->init(desc.sampleRate, desc.channelCount, desc.sampleCount);

    const std::size_t frames = static_cast<std::size_t>(desc.sampleCount);
    const std::size_t channels = static_cast<std::size_t>(desc.channelCount);
    float* out = buffer->samples.get();
    if (desc.isInterleaved) {
        // Planes from frames of interleaved values: channel 0, then channel 1.
        const float* in = desc.data;
        // Three stereo frames L0 R0 L1 R1 L2 R2 become L0 L1 L2 R0 R1 R2. The voices read the
        // right channel at an offset of `sampleCount`, so the second plane has to start exactly at
        // `frames`. The input advances by whole frames, which steps over channels past the second.
        for (std::size_t i = 0; i < frames; ++i, in += channels) {
            out[i] = in[0];
            if (channels > 1) {
                out[i + frames] = in[1];
            }
        }
    } else {
        std::copy(desc.data, desc.data + channels * frames, out);
    }

    buffer->noteNumber = s.noteNumber;
    buffer->noteFrequency = s.noteFrequency;
    // A loop end of 0 means the last frame: 999 for a sample of 1000 frames.
    float loopEnd = s.loopEndPoint == 0.0f ? static_cast<float>(desc.sampleCount - 1) : s.loopEndPoint;
    // A start or end point of 0 or less counts as not given and leaves the buffer's own value in
    // place. Both are settled before the loop points, which are scaled by the end point and
    // limited by the two.
    if (s.startPoint > 0.0f) {
        buffer->startPoint = s.startPoint;
    }
    if (s.endPoint > 0.0f) {
        buffer->endPoint = s.endPoint;
    }
    buffer->isLooping = s.isLooping;
    if (s.isLooping) {
        // Loop points of 1 or less are fractions of the end point, as instrument files written for this
        // sampler expect; a loop point at frame 1 therefore cannot be given as a frame.
        float loopStart = s.loopStartPoint;
        // With an end point of 1000, a loop from 0.25 to 0.75 becomes 250 to 750, while a loop
        // start of 300 stays at frame 300.
        if (loopStart <= 1.0f) {
            loopStart *= buffer->endPoint;
        }
        if (loopEnd <= 1.0f) {
            loopEnd *= buffer->endPoint;
        }
        // Limited after the scaling, when both values are in frames. With a start point of 50 and
        // an end point of 1000, a loop from 20 to 1200 becomes 50 to 1000, so playback cannot wrap
        // to a place outside the played range.
        buffer->loopStartPoint = std::max(loopStart, buffer->startPoint);
        buffer->loopEndPoint = std::min(loopEnd, buffer->endPoint);
    }
    // The sample is only staged. It cannot sound until `buildKeyMap` or `buildSimpleKeyMap`
    // publishes a set that contains it.
    d.staging->sampleList.push_back(std::move(buffer));
    return true;
}

// Opens a load that can be taken back. The samples staged so far move to `setAside` and new ones
// collect in an empty set; `abandonSampleLoad` restores the old list, while publishing or
// unloading drops it. The set in use for playing is not touched by any of this until something is
// published.
void VLCoreSampler::beginSampleLoad() {
    Data& d = *data_;
    collectRetiredSampleSets();
    d.setAside = std::move(d.staging);
    d.staging = std::make_unique<SamplerSampleSet>();
}

void VLCoreSampler::abandonSampleLoad() {
    Data& d = *data_;
    // Without an open load there is nothing to return to, and the staged samples stay as they are.
    if (!d.setAside) return;
    d.staging = std::move(d.setAside);
}

void VLCoreSampler::unloadAllSamples() {
    Data& d = *data_;
    d.setAside.reset();
    d.staging = std::make_unique<SamplerSampleSet>();
    // Lowered before the empty set goes out, whereas `publish` raises it last. After an unload it
    // therefore stays false until a new key map has been handed over.
    d.keyMapValid.store(false);
    publishSet(std::make_unique<SamplerSampleSet>());
}

// Builds a new set from the staged list rather than handing over the staging set itself, so later
// loads can add to the same list and publish again. Copying the list copies shared pointers: old
// and new sets refer to the same sample buffers, and no audio data is duplicated.
void VLCoreSampler::publish(bool simple) {
    Data& d = *data_;
    d.setAside.reset();
    auto set = std::make_unique<SamplerSampleSet>();
    set->sampleList = d.staging->sampleList;
    // Both builders get the control copy of the note frequencies, because the other table may be
    // changed by the render thread at the same moment.
    if (simple) {
        set->buildSimpleKeyMap(d.controlNoteFrequencies);
    } else {
        set->buildKeyMap(d.controlNoteFrequencies);
    }
    publishSet(std::move(set));
    d.keyMapValid.store(true);
}

void VLCoreSampler::publishSet(std::unique_ptr<SamplerSampleSet> set) {
    Data& d = *data_;
    d.sampleSets.publish(std::move(set));
    // While a render is active the new set waits for `adoptPendingSampleSet`, and the set it
    // replaces is freed by a later call of `collectRetiredSampleSets`.
    if (!d.renderActive.load()) {
        // No render runs: take the set up here and free the old one at once.
        adoptPendingSampleSet();
        d.sampleSets.collectRetired();
    }
}

void VLCoreSampler::buildSimpleKeyMap() { publish(true); }

void VLCoreSampler::buildKeyMap() { publish(false); }

void VLCoreSampler::collectRetiredSampleSets() { data_->sampleSets.collectRetired(); }

bool VLCoreSampler::isKeyMapValid() const noexcept { return data_->keyMapValid.load(); }

void VLCoreSampler::adoptPendingSampleSet() noexcept {
    Data& d = *data_;
    // Voices read buffers of the set being left; they stop before it is handed back.
    d.sampleSets.adopt([&d] {
        for (SamplerVoice& v : d.voices) {
            v.stop();
        }
    });
}

// Searches the current set only, so samples that are merely staged are not found. The caller does
// not own the result, which is why voices have to stop before their set is given up.
MappedSampleBuffer* VLCoreSampler::lookupSample(unsigned noteNumber, unsigned velocity) const noexcept {
    return data_->sampleSets.current().lookupSample(noteNumber, velocity);
}

void VLCoreSampler::setNoteFrequency(int noteNumber, float frequency) {
    if (noteNumber < 0 || noteNumber >= static_cast<int>(kNoteCount)) {
        return;
    }
    // Changed at once, so the next key map build uses it even if the command is still queued. A
    // key map that is already published is not rebuilt here.
    data_->controlNoteFrequencies[static_cast<std::size_t>(noteNumber)] = frequency;
    SamplerCommand c;
    c.type = SamplerCommand::Type::setNoteFrequency;
    c.note = static_cast<std::uint8_t>(noteNumber);
    c.value = frequency;
    submit(c);
}

// MARK: Commands

void VLCoreSampler::submit(const SamplerCommand& command) {
    Data& d = *data_;
    // With a render active the command waits in the queue for `drainCommands`; otherwise it takes
    // effect before this call returns. When the queue is full the command is discarded and the
    // caller is not told, apart from the count that `droppedCommandCount` reports.
    if (d.renderActive.load(std::memory_order_acquire)) {
        if (!d.commands.push(command)) {
            d.dropped.fetch_add(1, std::memory_order_relaxed);
        }
        return;
    }
    apply(command);
}

// The count is tested before `pop`, so reaching the bound never takes a command out of the queue
// without applying it.
void VLCoreSampler::drainCommands() noexcept {
    SamplerCommand c;
    // Bounded: commands pushed while draining wait for the next chunk.
    for (std::size_t i = 0; i < VeloraCore::SamplerCommandQueue::kCapacity && data_->commands.pop(c); ++i) {
        apply(c);
    }
}

// The fields change meaning with the type. `note` holds a note number, an envelope value number or
// a `Setting`; `velocity` doubles as an on/off flag for `stopNote` and `sustainPedal`; `value`
// holds the tuning, frequency, seconds or setting.
void VLCoreSampler::apply(const SamplerCommand& c) noexcept {
    using Type = SamplerCommand::Type;
    switch (c.type) {
    case Type::playNote: playNoteNow(c.note, c.velocity, c.value); break;
    case Type::stopNote: stopNoteNow(c.note, c.velocity != 0); break;
    case Type::sustainPedal: sustainPedalNow(c.velocity != 0); break;
    // Only raises a flag, which `restartVoices` lowers again; no voice is touched at this point.
    case Type::stopAllVoices: stoppingAllVoices = true; break;
    case Type::restartVoices: stoppingAllVoices = false; break;
    case Type::restartGlobalVibratoLFO: data_->vibratoLFO.phase = 0.0f; break;
    // The remainder keeps the index inside the table whatever number the command carries.
    case Type::setNoteFrequency: data_->noteFrequencies[c.note % kNoteCount] = static_cast<float>(c.value); break;
    case Type::setEnvelopeValue: applyEnvelopeValue(c.note, static_cast<float>(c.value)); break;
    case Type::setSetting: applySetting(static_cast<Setting>(c.note), c.value); break;
    case Type::releaseAllVoices: releaseAllVoicesNow(); break;
    }
}

void VLCoreSampler::playNote(unsigned noteNumber, unsigned velocity, double perNoteAdjustment) {
    // Has to precede the narrowing to eight bits, which would turn 300 into 44 and play a wrong
    // note.
    if (noteNumber >= kNoteCount) {
        return;
    }
    SamplerCommand c;
    c.type = SamplerCommand::Type::playNote;
    c.note = static_cast<std::uint8_t>(noteNumber);
    // A velocity of 200 is played as 127 rather than wrapping around.
    c.velocity = static_cast<std::uint8_t>(std::min(velocity, 127u));
    c.value = perNoteAdjustment;
    submit(c);
}

void VLCoreSampler::stopNote(unsigned noteNumber, bool immediate) {
    if (noteNumber >= kNoteCount) {
        return;
    }
    SamplerCommand c;
    c.type = SamplerCommand::Type::stopNote;
    c.note = static_cast<std::uint8_t>(noteNumber);
    // `apply` reads this as the `immediate` flag, not as a release velocity.
    c.velocity = immediate ? 1 : 0;
    submit(c);
}

void VLCoreSampler::sustainPedal(bool down) {
    SamplerCommand c;
    c.type = SamplerCommand::Type::sustainPedal;
    c.velocity = down ? 1 : 0;
    submit(c);
}

void VLCoreSampler::stopAllVoices() {
    SamplerCommand c;
    c.type = SamplerCommand::Type::stopAllVoices;
    submit(c);
}

void VLCoreSampler::restartVoices() {
    SamplerCommand c;
    c.type = SamplerCommand::Type::restartVoices;
    submit(c);
}

void VLCoreSampler::releaseAllVoices() {
    SamplerCommand c;
    c.type = SamplerCommand::Type::releaseAllVoices;
    submit(c);
}

void VLCoreSampler::restartGlobalVibratoLFO() {
    SamplerCommand c;
    c.type = SamplerCommand::Type::restartGlobalVibratoLFO;
    submit(c);
}

void VLCoreSampler::set(Setting setting, double value) {
    SamplerCommand c;
    c.type = SamplerCommand::Type::setSetting;
    c.note = static_cast<std::uint8_t>(setting);
    c.value = value;
    submit(c);
}

void VLCoreSampler::applySetting(Setting setting, double value) noexcept {
    const auto f = static_cast<float>(value);
    // Settings travel as doubles, so a switch is on above 0.5: 1.0 is on, while 0.0, 0.5 and NaN
    // are off.
    const bool flag = value > 0.5;
    switch (setting) {
    case Setting::isFilterEnabled: isFilterEnabled = flag; break;
    case Setting::restartVoiceLFO: restartVoiceLFO = flag; break;
    case Setting::masterVolume: masterVolume = f; break;
    case Setting::pitchOffset: pitchOffset = f; break;
    case Setting::vibratoDepth: vibratoDepth = f; break;
    case Setting::vibratoFrequency: vibratoFrequency = f; break;
    case Setting::voiceVibratoDepth: voiceVibratoDepth = f; break;
    case Setting::voiceVibratoFrequency: voiceVibratoFrequency = f; break;
    // The voices see the new rate through the pointer they were given in the constructor.
    case Setting::glideRate: glideRate = f; break;
    case Setting::isMonophonic: isMonophonic = flag; break;
    case Setting::isLegato: isLegato = flag; break;
    case Setting::isOSC: isOSC = flag; break;
    // Converting a negative, NaN or too large double straight to an unsigned integer is undefined
    // in C++. Here -3 gives 0, 2.9 gives 2 and 1e12 gives 4294967295.
    case Setting::oscWidth: oscWidth = VeloraCore::saturatingUnsigned(value); break;
    case Setting::isVintageFilterADSR: isVintageFilterADSR = flag; break;
    case Setting::isJunoFilter: isJunoFilter = flag; break;
    case Setting::isGlideOn: isGlideOn = flag; break;
    case Setting::userCutoff: userCutoff = VeloraCore::saturatingUnsigned(value); break;
    case Setting::keyATuning: keyATuning = VeloraCore::saturatingUnsigned(value); break;
    case Setting::numberOfVoices: {
        // At least one voice remains: 0, a negative number or NaN gives 1, and anything above
        // `kMaxVoices` gives `kMaxVoices`.
        numberOfVoices = std::clamp(VeloraCore::saturatingUnsigned(value), 1u, kMaxVoices);
        // Voices beyond the new count would otherwise hang, unrendered, until the count grows again.
        for (unsigned i = numberOfVoices; i < kMaxVoices; ++i) {
            data_->voices[i].stop();
        }
        break;
    }
    case Setting::cutoffMultiple: cutoffMultiple = f; break;
    case Setting::keyTracking: keyTracking = f; break;
    case Setting::cutoffEnvelopeStrength: cutoffEnvelopeStrength = f; break;
    case Setting::filterEnvelopeVelocityScaling: filterEnvelopeVelocityScaling = f; break;
    case Setting::linearResonance: linearResonance = f; break;
    case Setting::pitchADSRSemitones: pitchADSRSemitones = f; break;
    case Setting::loopThruRelease: loopThruRelease = flag; break;
    }
}

// MARK: Envelope parameters

void VLCoreSampler::setEnvelopeValue(unsigned which, float value) {
    Data& d = *data_;
    // The cleaned value goes two ways: into the shadow for the getters, and in a command to the
    // parameters the voices use.
    const float v = sanitizedEnvelopeValue(which, value);
    // The getter reads back what the record will hold: seconds become whole steps' worth of float.
    const float shadow = isSustain(which) ? v : (v * d.controlEnvelopeRate) / d.controlEnvelopeRate;
    // Stored before the command is sent, so a getter called right after the setter returns the new
    // value even while the command is waiting. Relaxed order is enough because no other data is
    // read on the strength of this value.
    d.envelopeShadow[which].store(shadow, std::memory_order_relaxed);
    SamplerCommand c;
    c.type = SamplerCommand::Type::setEnvelopeValue;
    c.note = static_cast<std::uint8_t>(which);
    c.value = v;
    submit(c);
}

float VLCoreSampler::envelopeValue(unsigned which) const noexcept {
    return data_->envelopeShadow[which].load(std::memory_order_relaxed);
}

void VLCoreSampler::applyEnvelopeValue(unsigned which, float v) noexcept {
    Data& d = *data_;
    AHDSHREnvelopeParameters& a = d.ampEnvelopeParameters;
    ADSREnvelopeParameters& fe = d.filterEnvelopeParameters;
    ADSREnvelopeParameters& pe = d.pitchEnvelopeParameters;
    // Durations turn from seconds into envelope steps: at a `sampleRateHz` of 3000, an attack of
    // 0.5 seconds is 1500 steps. Sustain is a level and is stored unscaled.
    switch (which) {
    case ampAttack: a.attackSamples = v * a.sampleRateHz; break;
    case ampHold: a.holdSamples = v * a.sampleRateHz; break;
    case ampDecay: a.decaySamples = v * a.sampleRateHz; break;
    case ampSustain: a.sustainFraction = v; break;
    case ampReleaseHold: a.releaseHoldSamples = v * a.sampleRateHz; break;
    case ampRelease: a.releaseSamples = v * a.sampleRateHz; break;
    case filterAttack: fe.attackSamples = v * fe.sampleRateHz; break;
    case filterDecay: fe.decaySamples = v * fe.sampleRateHz; break;
    case filterSustain: fe.sustainFraction = v; break;
    case filterRelease: fe.releaseSamples = v * fe.sampleRateHz; break;
    case pitchAttack: pe.attackSamples = v * pe.sampleRateHz; break;
    case pitchDecay: pe.decaySamples = v * pe.sampleRateHz; break;
    case pitchSustain: pe.sustainFraction = v; break;
    case pitchRelease: pe.releaseSamples = v * pe.sampleRateHz; break;
    // Leaves before the loop below, whose last branch would take an unknown number for a pitch
    // value.
    default: return;
    }
    // Changing the shared record is not the whole job; each voice's envelope is also told through
    // `updateParams`. All voices are visited, including those beyond `numberOfVoices`, so they are
    // up to date if the count grows later.
    for (SamplerVoice& voice : d.voices) {
        if (which <= ampRelease) {
            voice.ampEnvelope.updateParams();
        } else if (which <= filterRelease) {
            voice.filterEnvelope.updateParams();
        } else {
            voice.pitchEnvelope.updateParams();
        }
    }
}

// The setters take seconds or, for sustain, a fraction. The getters read the shadow instead of the
// parameter records, which the render thread may be changing at that moment.
void VLCoreSampler::setADSRAttackDurationSeconds(float v) { setEnvelopeValue(ampAttack, v); }
float VLCoreSampler::getADSRAttackDurationSeconds() const noexcept { return envelopeValue(ampAttack); }
void VLCoreSampler::setADSRHoldDurationSeconds(float v) { setEnvelopeValue(ampHold, v); }
float VLCoreSampler::getADSRHoldDurationSeconds() const noexcept { return envelopeValue(ampHold); }
void VLCoreSampler::setADSRDecayDurationSeconds(float v) { setEnvelopeValue(ampDecay, v); }
float VLCoreSampler::getADSRDecayDurationSeconds() const noexcept { return envelopeValue(ampDecay); }
void VLCoreSampler::setADSRSustainFraction(float v) { setEnvelopeValue(ampSustain, v); }
float VLCoreSampler::getADSRSustainFraction() const noexcept { return envelopeValue(ampSustain); }
void VLCoreSampler::setADSRReleaseHoldDurationSeconds(float v) { setEnvelopeValue(ampReleaseHold, v); }
float VLCoreSampler::getADSRReleaseHoldDurationSeconds() const noexcept { return envelopeValue(ampReleaseHold); }
void VLCoreSampler::setADSRReleaseDurationSeconds(float v) { setEnvelopeValue(ampRelease, v); }
float VLCoreSampler::getADSRReleaseDurationSeconds() const noexcept { return envelopeValue(ampRelease); }
void VLCoreSampler::setFilterAttackDurationSeconds(float v) { setEnvelopeValue(filterAttack, v); }
float VLCoreSampler::getFilterAttackDurationSeconds() const noexcept { return envelopeValue(filterAttack); }
void VLCoreSampler::setFilterDecayDurationSeconds(float v) { setEnvelopeValue(filterDecay, v); }
float VLCoreSampler::getFilterDecayDurationSeconds() const noexcept { return envelopeValue(filterDecay); }
void VLCoreSampler::setFilterSustainFraction(float v) { setEnvelopeValue(filterSustain, v); }
float VLCoreSampler::getFilterSustainFraction() const noexcept { return envelopeValue(filterSustain); }
void VLCoreSampler::setFilterReleaseDurationSeconds(float v) { setEnvelopeValue(filterRelease, v); }
float VLCoreSampler::getFilterReleaseDurationSeconds() const noexcept { return envelopeValue(filterRelease); }
void VLCoreSampler::setPitchAttackDurationSeconds(float v) { setEnvelopeValue(pitchAttack, v); }
float VLCoreSampler::getPitchAttackDurationSeconds() const noexcept { return envelopeValue(pitchAttack); }
void VLCoreSampler::setPitchDecayDurationSeconds(float v) { setEnvelopeValue(pitchDecay, v); }
float VLCoreSampler::getPitchDecayDurationSeconds() const noexcept { return envelopeValue(pitchDecay); }
void VLCoreSampler::setPitchSustainFraction(float v) { setEnvelopeValue(pitchSustain, v); }
float VLCoreSampler::getPitchSustainFraction() const noexcept { return envelopeValue(pitchSustain); }
void VLCoreSampler::setPitchReleaseDurationSeconds(float v) { setEnvelopeValue(pitchRelease, v); }
float VLCoreSampler::getPitchReleaseDurationSeconds() const noexcept { return envelopeValue(pitchRelease); }

std::uint64_t VLCoreSampler::droppedCommandCount() const noexcept { return data_->dropped.load(); }

const SamplerVoice& VLCoreSampler::voice(unsigned index) const noexcept {
    // An index past the end gives the last voice instead of reading outside the array.
    return data_->voices[std::min(index, kMaxVoices - 1)];
}

unsigned VLCoreSampler::activeVoiceCount() const noexcept {
    unsigned count = 0;
    for (const SamplerVoice& v : data_->voices) {
        // A negative note number marks a voice as free, so note 0 still counts as active.
        count += v.noteNumber >= 0 ? 1u : 0u;
    }
    return count;
}

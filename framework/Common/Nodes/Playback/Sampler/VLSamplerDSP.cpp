/*
 * Routes parameter changes, time and MIDI into the sampler core and renders it in small chunks. An
 * address is looked up in one of three tables: ramped values, envelope accessors or core settings.
 * Ramped values reach the core only when stepRamps copies them, before each rendered or skipped
 * chunk, while the other two kinds are handed to the core inside setParameter. Setting read-backs
 * are kept in atomics, whereas ramps report their target and envelopes are read from the core.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerDSP.hpp"

#include "framework/core/Sampler/SaturatingConversion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using P = VLSamplerParameters;
using Setting = VLCoreSampler::Setting;

// The address each ramp follows, in ramp order.
constexpr AUParameterAddress kRampAddresses[VLSamplerDSP::kRampCount] = {
    P::masterVolume,      P::pitchBend,      P::vibratoDepth,    P::vibratoFrequency,
    P::voiceVibratoDepth, P::voiceVibratoFrequency, P::filterCutoff, P::filterStrength,
    P::filterResonance,   P::pitchADSRSemitones,    P::glideRate,
};

// The core setting behind a flag, an unsigned or a stored address; the flag is set by > 0.5.
struct SettingAddress {
    AUParameterAddress address;
    Setting setting;
    // Decides how setParameter converts the float: flag becomes 0 or 1, whole goes through the
    // saturating unsigned conversion, and stored passes unchanged.
    enum Kind { flag, whole, stored } kind;
};

// Rows are found by address, so their order is free. This table, kRampAddresses and kEnvelopes
// together cover addresses 0 to 39 without overlap; an address added to two of them would be
// handled only by the table that setParameter tests first.
constexpr SettingAddress kSettings[] = {
    {P::filterEnable, Setting::isFilterEnabled, SettingAddress::flag},
    {P::restartVoiceLFO, Setting::restartVoiceLFO, SettingAddress::flag},
    {P::loopThruRelease, Setting::loopThruRelease, SettingAddress::flag},
    {P::monophonic, Setting::isMonophonic, SettingAddress::flag},
    {P::legato, Setting::isLegato, SettingAddress::flag},
    {P::isOSC, Setting::isOSC, SettingAddress::flag},
    {P::oscWidth, Setting::oscWidth, SettingAddress::whole},
    {P::isVintageFilterADSR, Setting::isVintageFilterADSR, SettingAddress::flag},
    {P::isJunoFilter, Setting::isJunoFilter, SettingAddress::flag},
    {P::isGlideOn, Setting::isGlideOn, SettingAddress::flag},
    {P::userCutoff, Setting::userCutoff, SettingAddress::whole},
    {P::keyATuning, Setting::keyATuning, SettingAddress::whole},
    {P::numberOfVoices, Setting::numberOfVoices, SettingAddress::whole},
    {P::keyTracking, Setting::keyTracking, SettingAddress::stored},
    {P::filterEnvelopeVelocityScaling, Setting::filterEnvelopeVelocityScaling, SettingAddress::stored},
};

// Null means the address is not a core setting. A non-null result points into the constant table
// and stays valid.
const SettingAddress* settingOf(AUParameterAddress address) noexcept {
    for (const SettingAddress& s : kSettings)
        if (s.address == address) return &s;
    return nullptr;
}

// Envelope setters and getters of the core by address.
using EnvelopeSetter = void (VLCoreSampler::*)(float);
using EnvelopeGetter = float (VLCoreSampler::*)() const noexcept;
// Pairs the member functions for one address, so setParameter and getParameter need no case per
// envelope stage.
struct EnvelopeAddress {
    AUParameterAddress address;
    EnvelopeSetter set;
    EnvelopeGetter get;
};

constexpr EnvelopeAddress kEnvelopes[] = {
    {P::attackDuration, &VLCoreSampler::setADSRAttackDurationSeconds, &VLCoreSampler::getADSRAttackDurationSeconds},
    {P::holdDuration, &VLCoreSampler::setADSRHoldDurationSeconds, &VLCoreSampler::getADSRHoldDurationSeconds},
    {P::decayDuration, &VLCoreSampler::setADSRDecayDurationSeconds, &VLCoreSampler::getADSRDecayDurationSeconds},
    {P::sustainLevel, &VLCoreSampler::setADSRSustainFraction, &VLCoreSampler::getADSRSustainFraction},
    {P::releaseHoldDuration, &VLCoreSampler::setADSRReleaseHoldDurationSeconds,
     &VLCoreSampler::getADSRReleaseHoldDurationSeconds},
    {P::releaseDuration, &VLCoreSampler::setADSRReleaseDurationSeconds,
     &VLCoreSampler::getADSRReleaseDurationSeconds},
    {P::filterAttackDuration, &VLCoreSampler::setFilterAttackDurationSeconds,
     &VLCoreSampler::getFilterAttackDurationSeconds},
    {P::filterDecayDuration, &VLCoreSampler::setFilterDecayDurationSeconds,
     &VLCoreSampler::getFilterDecayDurationSeconds},
    {P::filterSustainLevel, &VLCoreSampler::setFilterSustainFraction, &VLCoreSampler::getFilterSustainFraction},
    {P::filterReleaseDuration, &VLCoreSampler::setFilterReleaseDurationSeconds,
     &VLCoreSampler::getFilterReleaseDurationSeconds},
    {P::pitchAttackDuration, &VLCoreSampler::setPitchAttackDurationSeconds,
     &VLCoreSampler::getPitchAttackDurationSeconds},
    {P::pitchDecayDuration, &VLCoreSampler::setPitchDecayDurationSeconds,
     &VLCoreSampler::getPitchDecayDurationSeconds},
    {P::pitchSustainLevel, &VLCoreSampler::setPitchSustainFraction, &VLCoreSampler::getPitchSustainFraction},
    {P::pitchReleaseDuration, &VLCoreSampler::setPitchReleaseDurationSeconds,
     &VLCoreSampler::getPitchReleaseDurationSeconds},
};

const EnvelopeAddress* envelopeOf(AUParameterAddress address) noexcept {
    for (const EnvelopeAddress& e : kEnvelopes)
        if (e.address == address) return &e;
    return nullptr;
}

// The ramp time in whole frames at the whole-number rate, in single precision (0.01 s at 44100 Hz is 441
// frames); negative and NaN times give 0 and a time past the largest 64-bit count gives that count.
std::int64_t rampFrames(float seconds, double sampleRate) noexcept {
    // The product is rounded to float before it is truncated. The float nearest to 0.01 is
    // slightly below it, so at 44100 a double product would be about 440.99999 and truncate to
    // 440; the float product rounds to 441 first.
    const double frames = std::trunc(static_cast<float>(std::trunc(sampleRate)) * seconds);
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also
    // takes this exit.
    if (!(frames > 0.0)) return 0;
    // Lies just below 2^63, about 9.223e18. Casting a double of that size or more to int64 is
    // undefined, so larger counts, infinity included, are replaced before the cast.
    constexpr double kLargest = 9.2e18;
    return frames >= kLargest ? static_cast<std::int64_t>(kLargest) : static_cast<std::int64_t>(frames);
}

} // namespace

// The initial ramp values follow the order of kRampAddresses, not the numeric order of addresses.
// The ninth, for filterResonance, is already in converted form: 1.0 is 10^0, or 0 dB. The
// durations of 0 belong to a ramp time of 0.
VLSamplerDSP::VLSamplerDSP(double rate)
    : ramps_{VLLinearParameterRamp(1.0f, 0), VLLinearParameterRamp(0.0f, 0), VLLinearParameterRamp(0.0f, 0),
             VLLinearParameterRamp(5.0f, 0), VLLinearParameterRamp(0.0f, 0), VLLinearParameterRamp(5.0f, 0),
             VLLinearParameterRamp(4.0f, 0), VLLinearParameterRamp(20.0f, 0), VLLinearParameterRamp(1.0f, 0),
             VLLinearParameterRamp(1.0f, 0), VLLinearParameterRamp(0.0f, 0)} {
    sampleRate = rate;
    // Copies the core's own starting values, so getParameter agrees with the core before anything
    // has been set. Settings not copied here read 0 from the array's initialisation.
    readBack_[P::oscWidth] = static_cast<float>(sampler.oscWidth);
    readBack_[P::isGlideOn] = sampler.isGlideOn ? 1.0f : 0.0f;
    readBack_[P::userCutoff] = static_cast<float>(sampler.userCutoff);
    readBack_[P::keyATuning] = static_cast<float>(sampler.keyATuning);
    readBack_[P::numberOfVoices] = static_cast<float>(sampler.numberOfVoices);
    readBack_[P::keyTracking] = sampler.keyTracking;
    readBack_[P::filterEnvelopeVelocityScaling] = sampler.filterEnvelopeVelocityScaling;
}

VLSamplerDSP::~VLSamplerDSP() = default;

void VLSamplerDSP::init(int channels, double rate) noexcept {
    VLDSPBase::init(channels, rate);
    sampler.init(rate);
    // Comes last, so the core is set up for the rate before it begins to treat a render thread as
    // running.
    sampler.setRenderThreadActive(true);
}

void VLSamplerDSP::deinit() noexcept {
    // Undoes init in reverse: the core stops counting on a render thread before it is taken down.
    sampler.setRenderThreadActive(false);
    sampler.deinit();
}

VLLinearParameterRamp* VLSamplerDSP::rampOf(AUParameterAddress address) noexcept {
    for (std::size_t i = 0; i < kRampCount; ++i)
        if (kRampAddresses[i] == address) return &ramps_[i];
    return nullptr;
}

// The const_cast only lets both versions share one search; rampOf changes nothing and the result
// is const again.
const VLLinearParameterRamp* VLSamplerDSP::ramp(AUParameterAddress address) const noexcept {
    return const_cast<VLSamplerDSP*>(this)->rampOf(address);
}

// Tests the address against ramps, envelopes and settings in turn and ignores one that matches
// nothing. The immediate argument matters to ramps alone.
void VLSamplerDSP::setParameter(AUParameterAddress address, float value, bool immediate) noexcept {
    // Has to precede the general ramp branch, which would also match this address and store plain
    // decibels. With the conversion 20 dB becomes 0.1, 0 dB becomes 1 and -20 dB becomes 10.
    if (address == P::filterResonance) {
        rampOf(address)->setTarget(std::pow(10.0f, -value / 20.0f), immediate);
    } else if (VLLinearParameterRamp* r = rampOf(address)) {
        r->setTarget(value, immediate);
    } else if (const EnvelopeAddress* e = envelopeOf(address)) {
        (sampler.*(e->set))(value);
    } else if (const SettingAddress* s = settingOf(address)) {
        double v = value;
        // The comparison is strict, so exactly 0.5 is off, and so is NaN.
        if (s->kind == SettingAddress::flag) v = value > 0.5f ? 1.0 : 0.0;
        if (s->kind == SettingAddress::whole) v = VeloraCore::saturatingUnsigned(value);
        sampler.set(s->setting, v);
        // Only the value read back is limited here; the core was given the unclamped number above.
        // A request for 0 voices therefore reads back as 1.
        if (address == P::numberOfVoices)
            v = std::clamp(static_cast<std::uint32_t>(v), 1u, VLCoreSampler::kMaxVoices);
        // Relaxed order is enough because each read-back value stands alone and publishes no other
        // data.
        readBack_[address].store(static_cast<float>(v), std::memory_order_relaxed);
    } else if (address == P::rampDuration) {
        // One frame count serves all eleven ramps, worked out from the sample rate held at this
        // moment.
        const std::int64_t frames = rampFrames(value, sampleRate);
        for (VLLinearParameterRamp& r : ramps_) r.durationSamples.store(frames, std::memory_order_relaxed);
    }
}

// Ramped values report the target, not the point the glide has reached. Resonance is turned back
// into decibels, so a stored 0.1 reads as 20. The ramp time matches no branch and reads 0.
float VLSamplerDSP::getParameter(AUParameterAddress address) noexcept {
    if (address == P::filterResonance) return -20.0f * std::log10(rampOf(address)->target);
    if (const VLLinearParameterRamp* r = rampOf(address)) return r->target;
    if (const EnvelopeAddress* e = envelopeOf(address)) return (sampler.*(e->get))();
    if (settingOf(address)) return readBack_[address].load(std::memory_order_relaxed);
    return 0.0f;
}

// The indices are positions in kRampAddresses, not addresses: pitchADSRSemitones is address 26 but
// ramp 9, and glideRate is address 9 but ramp 10. Changing the table means changing the
// constructor's list and these lines with it.
void VLSamplerDSP::stepRamps(std::int64_t t) noexcept {
    VLCoreSampler& s = sampler;
    s.masterVolume = ramps_[0].stepToSample(t);
    s.pitchOffset = ramps_[1].stepToSample(t);
    s.vibratoDepth = ramps_[2].stepToSample(t);
    s.vibratoFrequency = ramps_[3].stepToSample(t);
    s.voiceVibratoDepth = ramps_[4].stepToSample(t);
    s.voiceVibratoFrequency = ramps_[5].stepToSample(t);
    s.cutoffMultiple = ramps_[6].stepToSample(t);
    s.cutoffEnvelopeStrength = ramps_[7].stepToSample(t);
    s.linearResonance = ramps_[8].stepToSample(t);
    s.pitchADSRSemitones = ramps_[9].stepToSample(t);
    s.glideRate = ramps_[10].stepToSample(t);
}

void VLSamplerDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    AudioBufferList* const out = outBufferListPtr;
    // Leaves before any ramp is stepped, and before channel 0 is fetched from a list that may have
    // no buffers.
    if (frameCount == 0 || out == nullptr || out->mNumberBuffers == 0) return;
    const std::uint32_t channels = out->mNumberBuffers;
    float* const left = out->channel(0) + bufferOffset;
    float* const right = channels > 1 ? out->channel(1) + bufferOffset : nullptr;
    // With chunks of 16, a stretch of 40 frames renders as 16, 16 and 8, stepping the ramps at
    // now, now + 16 and now + 32. The bufferOffset moves only the write position, never the ramp
    // time.
    for (std::uint32_t offset = 0; offset < frameCount; offset += VLCoreSampler::kChunkFrames) {
        const std::uint32_t frames = std::min<std::uint32_t>(VLCoreSampler::kChunkFrames, frameCount - offset);
        stepRamps(now + offset);
        // With a single output buffer the second entry is null, so no offset is added to a null
        // pointer.
        float* buffers[2] = {left + offset, right != nullptr ? right + offset : nullptr};
        sampler.render(channels, frames, buffers);
    }
}

// Repeats the timing of process without sound: ramps step first, then the core moves on. For 40
// frames whose ramps come to rest at the second chunk, the core skips 16 and then the remaining 24
// in one call.
void VLSamplerDSP::skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept {
    for (std::uint32_t offset = 0; offset < frames; offset += VLCoreSampler::kChunkFrames) {
        stepRamps(sampleTime + offset);
        // Once every ramp rests at its target the later chunks would step nothing (a new
        // request can only come from another thread and is taken at the next cycle's first
        // step): the core's clocks move over the rest of the cycle in one call, chunk by chunk
        // as rendering moves them.
        if (std::all_of(ramps_.begin(), ramps_.end(), [](const VLLinearParameterRamp& r) { return r.rests(); }))
            return sampler.skip(frames - offset);
        sampler.skip(std::min<std::uint32_t>(VLCoreSampler::kChunkFrames, frames - offset));
    }
}

void VLSamplerDSP::handleMIDIEvent(const AUMIDIEvent& midiEvent) noexcept {
    if (midiEvent.length != 3) return;
    // Masking the low four bits drops the channel, so 0x93 is handled as 0x90.
    const std::uint8_t status = midiEvent.data[0] & 0xF0;
    const std::uint8_t data1 = midiEvent.data[1];
    const std::uint8_t data2 = midiEvent.data[2];
    switch (status) {
    case 0x90:
        // MIDI data bytes carry seven bits; a note on with either byte at 128 or above is dropped
        // whole.
        if (data1 >= 128 || data2 >= 128) return;
        // Senders mean a note off by a note on of velocity 0.
        if (data2 == 0) sampler.stopNote(data1, false);
        else sampler.playNote(data1, data2, 0.0);
        return;
    case 0x80:
        // The release velocity in data2 is neither checked nor used.
        if (data1 < 128) sampler.stopNote(data1, false);
        return;
    case 0xB0:
        // Controller 123 is All Notes Off in MIDI. Its value byte is not looked at, and other
        // controllers are ignored.
        if (data1 == 123) sampler.releaseAllVoices();
        return;
    default: return;
    }
}

// The caller owns the returned object. The destructor is virtual, so it can be deleted through the
// base pointer.
VLDSPBase* createVLSamplerDSP(double sampleRate) { return new VLSamplerDSP(sampleRate); }

/*
 * Runs the synth core as a kernel and translates between parameter addresses and the core's
 * settings. Six addresses set ramp targets, which `process` steps and copies into the core for
 * each block; the envelope addresses call the core directly through a table of member functions.
 * The ramp time is stored in seconds and converted with the sample rate, so it has to be applied
 * again when `init` changes that rate. The note functions at the end find the core behind a kernel
 * pointer and call it.
 */
#include "framework/Common/Nodes/Playback/Synth/VLSynthDSP.hpp"

#include <algorithm>
#include <cmath>

namespace {

using EnvelopeSetter = void (VLCoreSynth::*)(float);
using EnvelopeGetter = float (VLCoreSynth::*)() const noexcept;
// Pairs the setter and getter of one envelope value, so writing and reading an address cannot pick
// different table rows.
struct EnvelopeAddress {
    EnvelopeSetter set;
    EnvelopeGetter get;
};

// The core's envelope setters and getters of addresses 6 … 13, in address order.
constexpr EnvelopeAddress kEnvelopes[] = {
    {&VLCoreSynth::setAmpAttackDurationSeconds, &VLCoreSynth::getAmpAttackDurationSeconds},
    {&VLCoreSynth::setAmpDecayDurationSeconds, &VLCoreSynth::getAmpDecayDurationSeconds},
    {&VLCoreSynth::setAmpSustainFraction, &VLCoreSynth::getAmpSustainFraction},
    {&VLCoreSynth::setAmpReleaseDurationSeconds, &VLCoreSynth::getAmpReleaseDurationSeconds},
    {&VLCoreSynth::setFilterAttackDurationSeconds, &VLCoreSynth::getFilterAttackDurationSeconds},
    {&VLCoreSynth::setFilterDecayDurationSeconds, &VLCoreSynth::getFilterDecayDurationSeconds},
    {&VLCoreSynth::setFilterSustainFraction, &VLCoreSynth::getFilterSustainFraction},
    {&VLCoreSynth::setFilterReleaseDurationSeconds, &VLCoreSynth::getFilterReleaseDurationSeconds},
};

// Subtracting the first envelope address gives the row: address 9 is row 3, the amplitude release.
// Addresses outside the range give null, which lets callers go on to their next case.
const EnvelopeAddress* envelopeOf(AUParameterAddress address) noexcept {
    if (address < VLSynthParameters::attackDuration || address > VLSynthParameters::filterReleaseDuration) return nullptr;
    return &kEnvelopes[address - VLSynthParameters::attackDuration];
}

// The cast gives null both for a null kernel and for one of another type, so a single test covers
// the two.
VLCoreSynth* coreOf(VLDSPBase* kernel) noexcept {
    auto* synth = dynamic_cast<VLSynthDSP*>(kernel);
    return synth != nullptr ? &synth->synth : nullptr;
}

} // namespace

VLSynthDSP::VLSynthDSP(double rate)
    : ramps_{VLLinearParameterRamp(1.0f, 0), VLLinearParameterRamp(0.0f, 0), VLLinearParameterRamp(0.0f, 0),
             VLLinearParameterRamp(1000.0f, 0), VLLinearParameterRamp(0.0f, 0), VLLinearParameterRamp(1.0f, 0)} {
    sampleRate = rate;
}

VLSynthDSP::~VLSynthDSP() = default;

void VLSynthDSP::init(int channels, double rate) noexcept {
    // The base comes first because the ramp conversion below reads the sample rate it stores.
    VLDSPBase::init(channels, rate);
    // A ramp time set before the render rate was known is counted again at that rate.
    setRampSeconds(rampSeconds_.load(std::memory_order_relaxed));
    synth.init(rate);
    // Set only after the core is initialized; `deinit` undoes the two steps in reverse order.
    synth.setRenderThreadActive(true);
}

void VLSynthDSP::deinit() noexcept {
    synth.setRenderThreadActive(false);
    synth.deinit();
}

const VLLinearParameterRamp* VLSynthDSP::ramp(AUParameterAddress address) const noexcept {
    return address < P::kRampCount ? &ramps_[address] : nullptr;
}

void VLSynthDSP::setParameter(AUParameterAddress address, float value, bool immediate) noexcept {
    // Tested before the general ramp case, which would also match this address and store the
    // decibels unconverted. 20 dB becomes a damping of 0.1, and 0 dB becomes 1.
    if (address == P::filterResonance) {
        ramps_[address].setTarget(std::pow(10.0f, -0.05f * value), immediate);
    } else if (address < P::kRampCount) {
        ramps_[address].setTarget(value, immediate);
    } else if (const EnvelopeAddress* e = envelopeOf(address)) {
        (synth.*(e->set))(value);
    } else if (address == P::rampDuration) {
        // Negative and NaN times give no glide; the longest glide is a day.
        setRampSeconds(value > 0.0f ? std::min(value, 86400.0f) : 0.0f);
    }
}

void VLSynthDSP::setRampSeconds(float seconds) noexcept {
    // Relaxed order is enough because `init` needs only the number itself and no other data
    // published with it.
    rampSeconds_.store(seconds, std::memory_order_relaxed);
    for (VLLinearParameterRamp& r : ramps_) r.setDurationSeconds(seconds, sampleRate);
}

// Ramped addresses report the target, not the point the glide has reached. Resonance is converted
// back, so a damping of 0.1 reads as 20 dB. Ramp 0 can answer for the ramp time because all six
// are given the same duration.
float VLSynthDSP::getParameter(AUParameterAddress address) noexcept {
    if (address == P::filterResonance) return -20.0f * std::log10(ramps_[address].target);
    if (address < P::kRampCount) return ramps_[address].target;
    if (const EnvelopeAddress* e = envelopeOf(address)) return (synth.*(e->get))();
    if (address == P::rampDuration) return ramps_[0].durationSeconds(sampleRate);
    return 0.0f;
}

void VLSynthDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    AudioBufferList* const out = outBufferListPtr;
    if (frameCount == 0 || out == nullptr || out->mNumberBuffers == 0) return;
    const std::uint32_t channels = out->mNumberBuffers;
    float* const left = out->channel(0) + bufferOffset;
    float* const right = channels > 1 ? out->channel(1) + bufferOffset : nullptr;
    VLCoreSynth& s = synth;
    // A stretch of 40 frames renders as 16, 16 and 8. Ramped values are constant within a block,
    // so a glide moves in steps of that size.
    for (std::uint32_t offset = 0; offset < frameCount; offset += VLCoreSynth::kBlockFrames) {
        const std::uint32_t frames = std::min<std::uint32_t>(VLCoreSynth::kBlockFrames, frameCount - offset);
        // `now` is the sample time of this stretch's first frame.
        const std::int64_t t = now + offset;
        s.masterVolume = ramps_[P::masterVolume].stepToSample(t);
        s.pitchBend = ramps_[P::pitchBend].stepToSample(t);
        s.vibratoDepth = ramps_[P::vibratoDepth].stepToSample(t);
        s.filterCutoff = ramps_[P::filterCutoff].stepToSample(t);
        s.filterStrength = ramps_[P::filterStrength].stepToSample(t);
        s.filterResonance = ramps_[P::filterResonance].stepToSample(t);
        // A mono output has no right pointer, and the offset must not be added to null.
        float* buffers[2] = {left + offset, right != nullptr ? right + offset : nullptr};
        s.render(channels, frames, buffers);
    }
}

// The channel count is ignored, as `init` supplies it later. The kernel is allocated with `new`
// and passes to the caller.
VLDSPBase* createVLSynthDSP(int, double sampleRate) { return new VLSynthDSP(sampleRate); }

// The core is looked up again on every call, so nothing is kept here that could outlive the
// kernel.
void doVLSynthPlayNote(VLDSPBase* kernel, std::uint8_t noteNumber, std::uint8_t velocity, float noteFrequency) {
    if (VLCoreSynth* core = coreOf(kernel)) core->playNote(noteNumber, velocity, noteFrequency);
}

void doVLSynthStopNote(VLDSPBase* kernel, std::uint8_t noteNumber, bool immediate) {
    if (VLCoreSynth* core = coreOf(kernel)) core->stopNote(noteNumber, immediate);
}

void doVLSynthSustainPedal(VLDSPBase* kernel, bool down) {
    if (VLCoreSynth* core = coreOf(kernel)) core->sustainPedal(down);
}

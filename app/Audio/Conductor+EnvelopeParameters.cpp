// The envelope parameters of both layers with the ADSR link, the release shortening of the
// running sequencer, and the sequencer's own parameters.

#include "app/Audio/Conductor.hpp"

#include "framework/Common/Internals/Taper.hpp"

#include <cmath>

namespace {

using P = BaseParameter;

enum class Stage { attack, decay, sustain, release };

// Sets one stage of an oscillator bank: its field, then every envelope of the bank. The field
// and the envelopes change only together, so a value the field holds already is in every
// envelope too and the voices are left alone (a release change sets each layer's banks more
// than once, the other layer's to the values they hold).
template <class Bank>
void setBankStage(Bank& bank, Stage stage, double value) {
    const double held = stage == Stage::attack ? bank.attack
                        : stage == Stage::decay ? bank.decay
                        : stage == Stage::sustain ? bank.sustain
                                                  : bank.release;
    if (held == value) return;
    switch (stage) {
    case Stage::attack:
        bank.attack = value;
        for (const auto& envelope : bank.envelopes) envelope->setAttackDuration(value);
        break;
    case Stage::decay:
        bank.decay = value;
        for (const auto& envelope : bank.envelopes) envelope->setDecayDuration(value);
        break;
    case Stage::sustain:
        bank.sustain = value;
        for (const auto& envelope : bank.envelopes) envelope->setSustainLevel(value);
        break;
    case Stage::release:
        bank.release = value;
        for (const auto& envelope : bank.envelopes) envelope->setReleaseDuration(value);
        break;
    }
}

struct EnvelopeRow {
    int layer;
    Stage stage;
    BaseParameter linked; // the layer-2 case the link copies into (`empty` for layer 2)
};

// The default row also serves release2, so callers must pass envelope cases only: any other
// parameter would be taken for the release of layer 2. An empty link in the layer 2 rows keeps a
// copied value from being copied again.
EnvelopeRow envelopeRow(BaseParameter parameter) {
    switch (parameter) {
    case P::attack: return {1, Stage::attack, P::attack2};
    case P::decay: return {1, Stage::decay, P::decay2};
    case P::sustain: return {1, Stage::sustain, P::sustain2};
    case P::release: return {1, Stage::release, P::release2};
    case P::attack2: return {2, Stage::attack, P::empty};
    case P::decay2: return {2, Stage::decay, P::empty};
    case P::sustain2: return {2, Stage::sustain, P::empty};
    default: return {2, Stage::release, P::empty};
    }
}

// Equal to the release that a knob at 0 gives in applyEnvelopeValue.
constexpr double kShortRelease = 0.01;

} // namespace

// Maps the knob value to the stage's range, sets the layer's sampler with it and gives both
// oscillator banks a scaled value. Layer 1 changes are then passed on to layer 2 while the link is
// on.
void Conductor::applyEnvelopeValue(BaseParameter parameter, float u) {
    if (parameter == P::adsrLinkEnable) {
        linkEnvelopes(u);
        return;
    }
    CoreGeneratorBank& core = *instrument->core;
    const EnvelopeRow row = envelopeRow(parameter);
    VLSampler& sampler = *(row.layer == 1 ? core.sampler1 : core.sampler2);
    MorphOscillator& morph = *(row.layer == 1 ? core.realOsc1 : core.realOsc2);
    PWMOscillator& pulse = *(row.layer == 1 ? core.pwmOsc1 : core.pwmOsc2);
    const double x = static_cast<double>(u);
    double bankValue = 0;
    double release = 0;
    switch (row.stage) {
    case Stage::attack: {
        // Runs from 0.01 at knob 0 to 5 at knob 1, with finer control at the low end: 0.5 gives
        // about 1.77, of which the banks get a third, about 0.59.
        const double a = 0.01 + 4.99 * std::pow(x, 1.505);
        sampler.setAttackDuration(a);
        bankValue = a / 3.0;
        break;
    }
    case Stage::decay: {
        // The sampler gets up to 3 and the banks get the knob value back: 0.5 becomes 1.5 and 0.5.
        const double d = 3.0 * x;
        sampler.setDecayDuration(d);
        bankValue = d / 3.0;
        break;
    }
    case Stage::sustain:
        sampler.setSustainLevel(x);
        bankValue = x;
        break;
    case Stage::release:
        // Runs from 0.01 to 8 on the same curve as the attack: 0.5 gives about 2.83 for the
        // sampler and 1.88 for the banks.
        release = 0.01 + 7.99 * std::pow(x, 1.505);
        sampler.setReleaseDuration(release);
        bankValue = release / 1.5;
        break;
    }
    setBankStage(morph, row.stage, bankValue);
    setBankStage(pulse, row.stage, bankValue);
    // The knob value is passed on, not the duration, so layer 2 goes through the same mapping by
    // itself.
    if (row.linked != P::empty && instrument->isADSRLinkEnabled > 0) setHostValue(row.linked, u);
    // The full release must be stored before the update, which either shortens the layer for the
    // running sequencer or restores it from this stored value.
    if (row.stage == Stage::release) {
        (row.layer == 1 ? core.layer1TempRelease : core.layer2TempRelease) = release;
        updateSequencerReleaseTimes();
    }
}

void Conductor::linkEnvelopes(float u) {
    instrument->isADSRLinkEnabled = static_cast<double>(u);
    // Switching the link off leaves layer 2 with the values it last received.
    if (!(u > 0)) return;
    const VLSampler& sampler = *instrument->core->sampler1;
    // The range and exponent must match the attack curve in applyEnvelopeValue, so that a duration
    // of about 1.77 turns back into knob 0.5. The release below depends on its own curve in the
    // same way.
    setHostValue(P::attack2, static_cast<float>(normalized(sampler.attackDuration(), 0.01, 5, 1.505)));
    setHostValue(P::decay2, static_cast<float>(sampler.decayDuration() / 3.0));
    setHostValue(P::sustain2, static_cast<float>(sampler.sustainLevel()));
    // The kept release, not the sampler's: a release the sequencer shortened is never copied.
    setHostValue(P::release2, static_cast<float>(normalized(instrument->core->layer1TempRelease, 0.01, 8, 1.505)));
}

// Leaves the stored layer release untouched, which is what lets restoreLayerRelease bring the
// knob's setting back.
void Conductor::shortenLayerRelease(int layer) {
    CoreGeneratorBank& core = *instrument->core;
    (layer == 1 ? core.sampler1 : core.sampler2)->setReleaseDuration(kShortRelease);
    setBankStage(*(layer == 1 ? core.realOsc1 : core.realOsc2), Stage::release, kShortRelease);
    setBankStage(*(layer == 1 ? core.pwmOsc1 : core.pwmOsc2), Stage::release, kShortRelease);
}

void Conductor::restoreLayerRelease(int layer) {
    CoreGeneratorBank& core = *instrument->core;
    const double kept = layer == 1 ? core.layer1TempRelease : core.layer2TempRelease;
    (layer == 1 ? core.sampler1 : core.sampler2)->setReleaseDuration(kept);
    setBankStage(*(layer == 1 ? core.realOsc1 : core.realOsc2), Stage::release, kept);
    setBankStage(*(layer == 1 ? core.pwmOsc1 : core.pwmOsc2), Stage::release, kept / 1.5);
}

// Recomputes the releases from the current running state, gate and destination, so it must be
// called after any of them changes and can be repeated without harm to the stored values.
void Conductor::updateSequencerReleaseTimes() {
    const OrbelSequencer& seq = instrument->seq;
    // Only a gate below 1 ends notes before the next step, so at a full gate, or when stopped,
    // both layers keep their own release.
    if (!(seq.isRunning > 0 && seq.gate < 1)) {
        restoreLayerRelease(1);
        restoreLayerRelease(2);
        return;
    }
    // The same layer selector the beat clock plays with.
    const int destination = seq.destinationLayerIndex();
    if (destination == 0 || destination == 1) shortenLayerRelease(1);
    if (destination == 0 || destination == 2) shortenLayerRelease(2);
    // The layer the sequencer does not play may still be short from an earlier destination, so it
    // is restored here.
    if (destination == 1) restoreLayerRelease(2);
    if (destination == 2) restoreLayerRelease(1);
}

double Conductor::quantizedDivision(float knobPosition) noexcept {
    constexpr double q = 1.0 / 16.0;
    // Snaps to sixteenths: 0.3 / 0.0625 is 4.8, which rounds to 5 and gives 0.3125.
    return q * std::round(static_cast<double>(knobPosition) / q);
}

void Conductor::setSequencerEnabled(float u) {
    if (deliverable == Deliverable::standalone) {
        applySequencerEnable(u);
        return;
    }
    OrbelSequencer& seq = instrument->seq;
    const bool on = u > 0;
    seq.isRunning = on ? 1 : 0;
    instrument->core->isSeqRunning = on;
    // While the host transport stands still, switching starts over from beat 0 and the first step.
    // While it runs, the position is left alone so the sequencer stays in time with the host.
    if (!isTransportRunning.load()) {
        internalBeatPosition = 0;
        seq.previousStepPosition = 0;
        seq.currentStepIndex = 0;
    }
    seq.isEnabledButtonOn = on ? 1 : 0;
    // Comes last because it reads the isRunning value set above.
    updateSequencerReleaseTimes();
}

void Conductor::applySequencerValue(BaseParameter parameter, float u) {
    OrbelSequencer& seq = instrument->seq;
    const double x = static_cast<double>(u);
    switch (parameter) {
    case P::seqEnable: setSequencerEnabled(u); return;
    case P::seqGate:
        seq.gate = x;
        updateSequencerReleaseTimes();
        return;
    case P::seqDivision:
        if (const double division = quantizedDivision(u); division != seq.division) seq.division = division;
        return;
    // Maps 0...1 to 1...16 whole steps: 0.5 gives 8.5, which rounds to 9.
    case P::seqTotalSteps: seq.steps = std::round(1.0 + 15.0 * x); return;
    case P::seqDestination:
        seq.destination = 2.0 * x;
        // A new destination changes which layer is shortened and which one gets its release back.
        updateSequencerReleaseTimes();
        return;
    default: break;
    }
    const std::int64_t raw = rawValue(parameter);
    // The index is the distance from the first step's raw value, so the sixteen cases must stay
    // consecutive and in order. Offsets span -24 to 24 in whole numbers: 0.5 gives 0 and 0.75
    // gives 12. Toggles switch on from 0.5.
    if (parameter >= P::seqStep1Offset && parameter <= P::seqStep16Offset)
        seq.stepOffset[static_cast<std::size_t>(raw - rawValue(P::seqStep1Offset))] = std::round(-24.0 + 48.0 * x);
    else if (parameter >= P::seqStep1Toggle && parameter <= P::seqStep16Toggle)
        seq.isStepOn[static_cast<std::size_t>(raw - rawValue(P::seqStep1Toggle))] = std::round(x);
}

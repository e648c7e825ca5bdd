// Tempo-synced rates and times, and the LFO parameters: enable switches, rates, amounts,
// waveforms, destinations, base values and the shared LFO mode.

#include "app/Audio/Conductor.hpp"

#include "app/Audio/MusicalDivision.hpp"

#include <algorithm>
#include <cmath>

namespace {

using P = BaseParameter;

// An index outside 0...16 is pulled to the nearest end, so the cast yields a value within that
// range.
MusicalDivision division(std::int64_t index) { return static_cast<MusicalDivision>(std::clamp<std::int64_t>(index, 0, 16)); }

// The LFO rates take the whole part of 16 * (1 - u), computed in Float, where the effect rates round.
MusicalDivision lfoDivision(float knobPosition) {
    // A knob at 0.4 gives 9.6 and so division 9, where rounding would give 10. Clamping comes
    // before the cast, since converting an out-of-range float to an integer is undefined; a
    // non-finite knob gives division 0.
    const float scaled = 16.0f * (1.0f - knobPosition);
    return division(std::isfinite(scaled) ? static_cast<std::int64_t>(std::clamp(scaled, 0.0f, 16.0f)) : 0);
}

// The value is a list index itself, not a 0...1 position: 3.7 selects entry 3, and values past the
// end select the last entry.
std::size_t destinationIndex(float u) {
    const float last = static_cast<float>(DvxInstrument::lfoDestinations.size() - 1);
    return static_cast<std::size_t>(std::isfinite(u) ? std::clamp(std::trunc(u), 0.0f, last) : 0.0f);
}

} // namespace

double Conductor::tempoSyncedRate(float knobPosition, bool reversed) const noexcept {
    // Tempo / 60 is beats per second, so at a tempo of 120 the division's hertz value is
    // multiplied by 2 * 0.25 = 0.5.
    return instrument->seq.tempo / 60.0 * hertz(division(divisionIndex(knobPosition, reversed))) * 0.25;
}

void Conductor::setDelayTime(float knobPosition) {
    const MusicalDivision d = division(divisionIndex(knobPosition, false));
    // The knob position is kept so that updateTempoSyncedRates can work out the time again at
    // another tempo.
    instrument->delay->knobPosition = knobPosition;
    // Four beats last 60 / tempo * 4 seconds, 2 s at 120, and the multiplier scales that. The
    // tempo must not be 0.
    instrument->delay->effect()->setTime(60.0 / instrument->seq.tempo * 4.0 * multiplier(d));
}

void Conductor::setLFO1Rate(float knobPosition) {
    instrument->lfoData.lfo1RateKnobPosition = knobPosition;
    instrument->lfoData.lfo1Rate =
        static_cast<float>(instrument->seq.tempo / 60.0 * hertz(lfoDivision(knobPosition)) * 0.25);
}

void Conductor::setLFO2Rate(float knobPosition) {
    instrument->lfoData.lfo2RateKnobPosition = knobPosition;
    instrument->lfoData.lfo2Rate =
        static_cast<float>(instrument->seq.tempo / 60.0 * hertz(lfoDivision(knobPosition)) * 0.25);
}

// Replays the stored knob positions against seq.tempo, so the new tempo has to be in place before
// the call.
void Conductor::updateTempoSyncedRates() {
    DvxInstrument& graph = *instrument;
    graph.autopan->effect()->setFrequency(tempoSyncedRate(graph.autopan->knobPosition, true));
    setDelayTime(graph.delay->knobPosition);
    graph.tremolo->effect()->setFrequency(tempoSyncedRate(graph.tremolo->knobPosition, true));
    // The phaser takes its rate per minute, hence the factor 60, on top of a further scaling by
    // 0.125.
    graph.phaser->effect()->setLfoBPM(tempoSyncedRate(graph.phaser->knobPosition, true) * 0.125 * 60.0);
    setLFO1Rate(graph.lfoData.lfo1RateKnobPosition);
    // Both LFOs follow a tempo change.
    setLFO2Rate(graph.lfoData.lfo2RateKnobPosition);
}

// Moves an LFO to another destination in a fixed order: restore the old one, store the new one,
// then take over its base. LFO 1 ignores the slot and uses its first destination.
void Conductor::setLFODestination(int lfo, int slot, float u) {
    DvxInstrument& graph = *instrument;
    const bool enabled = lfo == 1 ? graph.lfoData.isLFO1Enabled : graph.lfoData.isLFO2Enabled;
    RelaxedAtomic<BaseParameter>& destination = lfo == 1 ? graph.lfo1Dest1Param : (slot == 1 ? graph.lfo2Dest1Param : graph.lfo2Dest2Param);
    RelaxedAtomic<float>& index = lfo == 1 ? graph.lfo1Dest1Index : (slot == 1 ? graph.lfo2Dest1Index : graph.lfo2Dest2Index);
    const float baseValue =
        lfo == 1 ? graph.lfo1Dest1BaseValue : (slot == 1 ? graph.lfo2Dest1BaseValue : graph.lfo2Dest2BaseValue);
    const BaseParameter baseParameter =
        lfo == 1 ? P::lfo1Dest1BaseValue : (slot == 1 ? P::lfo2Dest1BaseValue : P::lfo2Dest2BaseValue);
    // The old destination goes back to its base value; the tree keeps its value.
    if (enabled && destination != P::empty) applyParameterValue(destination, baseValue);
    destination = DvxInstrument::lfoDestinations[destinationIndex(u)];
    index = u;
    // The new destination's present host value becomes the centre the LFO moves around.
    if (enabled && destination != P::empty) setHostValue(baseParameter, hostValue(destination));
}

void Conductor::applyLFOValue(BaseParameter parameter, float u) {
    DvxInstrument& graph = *instrument;
    LFOData& lfo = graph.lfoData;
    switch (parameter) {
    case P::lfoSnapbackEnable: graph.isLFOSnapbackEnabled = u > 0; break;
    case P::lfo1Amount: lfo.lfo1Amount = static_cast<double>(u); break;
    case P::lfo2Amount: lfo.lfo2Amount = static_cast<double>(u); break;
    case P::lfo1Rate: setLFO1Rate(u); break;
    case P::lfo2Rate: setLFO2Rate(u); break;
    // Truncation makes 0.5 give 1.5 and so waveform 1; waveform 3 is reached only at the very top,
    // u = 1.
    case P::lfo1Waveform: lfo.lfo1Waveform = static_cast<std::int64_t>(std::trunc(3.0 * static_cast<double>(u))); break;
    case P::lfo2Waveform: lfo.lfo2Waveform = static_cast<std::int64_t>(std::trunc(3.0 * static_cast<double>(u))); break;
    case P::lfo1Enable:
        lfo.isLFO1Enabled = u > 0;
        // Switching on takes the destination's current host value as the base, so the LFO starts
        // from the present setting, not from an old base.
        if (lfo.isLFO1Enabled && graph.lfo1Dest1Param != P::empty)
            setHostValue(P::lfo1Dest1BaseValue, hostValue(graph.lfo1Dest1Param));
        break;
    case P::lfo2Enable:
        lfo.isLFO2Enabled = u > 0;
        if (lfo.isLFO2Enabled && graph.lfo2Dest1Param != P::empty)
            setHostValue(P::lfo2Dest1BaseValue, hostValue(graph.lfo2Dest1Param));
        if (lfo.isLFO2Enabled && graph.lfo2Dest2Param != P::empty)
            setHostValue(P::lfo2Dest2BaseValue, hostValue(graph.lfo2Dest2Param));
        break;
    case P::lfo1Dest1BaseValue:
        graph.lfo1Dest1BaseValue = u;
        if (lfo.isLFO1Enabled && graph.lfo1Dest1Param != P::empty) setHostValue(graph.lfo1Dest1Param, u);
        break;
    case P::lfo2Dest1BaseValue: graph.lfo2Dest1BaseValue = u; break;
    case P::lfo2Dest2BaseValue: graph.lfo2Dest2BaseValue = u; break;
    case P::lfo1Dest1Param: setLFODestination(1, 1, u); break;
    case P::lfo2Dest1Param: setLFODestination(2, 1, u); break;
    case P::lfo2Dest2Param: setLFODestination(2, 2, u); break;
    case P::lfo2Mode: {
        // Below 0.5 selects loop, from 0.5 up to just under 1 selects retrigger, and 1 selects
        // one-shot.
        const auto m = static_cast<std::int64_t>(std::trunc(2.0 * static_cast<double>(u)));
        const LFOMode mode = m == 2 ? LFOMode::Oneshot : (m == 1 ? LFOMode::Retrigger : LFOMode::Loop);
        graph.lfo1Mode = mode;
        graph.lfo2Mode = mode;
        // One-shot needs the retrigger flag as well, because only a new note seen by
        // restartsOrRests starts its finished cycle again.
        lfoRetrigger = mode != LFOMode::Loop;
        // A loop has no end, so the finished marks are dropped; the other modes keep them until a
        // new note clears them.
        if (mode == LFOMode::Loop) isLFO1CycleComplete = isLFO2CycleComplete = false;
        break;
    }
    default: break;
    }
}

/*
 * Plays one note through three oscillators, a stereo filter pair and envelopes. `prepToGetSamples`
 * steps the amplitude and filter envelopes once and sets gain, cutoff and pitch multiplier;
 * `getSamples` then renders with those held constant. A voice already sounding is taken over by
 * `restart`, which stores the new note or volume and starts a fade; `prepToGetSamples` switches
 * over when the fade ends.
 */
#include "framework/core/Synth/SynthVoice.hpp"

#include <cmath>

namespace VeloraCore {

void SynthVoice::init(double sampleRate, WaveStack* osc1Stack, WaveStack* osc2Stack, WaveStack* osc3Stack,
                      SynthVoiceParameters* voiceParameters, EnvelopeParameters* segmentParameters) {
    parameters = voiceParameters;
    eventCount = 0;
    noteNumber = -1;
    newNoteNumber = -1;
    const SynthVoiceParameters& p = *parameters;
    osc1.init(sampleRate, osc1Stack);
    osc1.setPhases(p.osc1PhaseCount);
    osc1.setPanSpread(p.osc1PanSpread);
    osc1.frequencySpread = p.osc1FrequencySpread;
    osc2.init(sampleRate, osc2Stack);
    osc2.setPhases(p.osc2PhaseCount);
    osc2.setPanSpread(p.osc2PanSpread);
    osc2.frequencySpread = p.osc2FrequencySpread;
    osc3.init(sampleRate, osc3Stack);
    // Has to follow `osc3.init`, which points `levels` at the oscillator's own array; from here on
    // drawbar changes in the shared parameters are heard without another call.
    osc3.levels = parameters->osc3Drawbars.data();
    leftFilter.init(sampleRate);
    leftFilter.setStages(p.filterStages);
    rightFilter.init(sampleRate);
    rightFilter.setStages(p.filterStages);
    ampEnvelope.init(CurvatureType::moderate);
    filterEnvelope.init(CurvatureType::moderate);
    segmentEnvelope.init(segmentParameters);
}

// Offsets are in semitones: 12 doubles the frequency and −12 halves it. The drawbar oscillator
// takes the note's frequency as given.
void SynthVoice::tune(float frequency) noexcept {
    osc1.setFrequency(frequency * std::pow(2.0f, parameters->osc1PitchOffset / 12.0f));
    osc2.setFrequency(frequency * std::pow(2.0f, parameters->osc2PitchOffset / 12.0f));
    osc3.setFrequency(frequency);
}

void SynthVoice::startEnvelopes() noexcept {
    ampEnvelope.start();
    filterEnvelope.start();
    segmentEnvelope.start();
}

void SynthVoice::start(unsigned count, unsigned note, float frequency, float volume) noexcept {
    eventCount = count;
    noteVolume = volume;
    tune(frequency);
    startEnvelopes();
    noteFrequency = frequency;
    noteNumber = static_cast<int>(note);
}

void SynthVoice::restart(unsigned count, float volume) noexcept {
    eventCount = count;
    // −1 tells the end of the fade to keep the present tuning and note number and take only the
    // new volume.
    newNoteNumber = -1;
    newNoteVolume = volume;
    ampEnvelope.restart();
    segmentEnvelope.restart();
}

void SynthVoice::restart(unsigned count, unsigned note, float frequency, float volume) noexcept {
    eventCount = count;
    newNoteNumber = static_cast<int>(note);
    newNoteVolume = volume;
    // The oscillators keep the old note until the fade ends.
    noteFrequency = frequency;
    ampEnvelope.restart();
    segmentEnvelope.restart();
}

void SynthVoice::release(unsigned count) noexcept {
    eventCount = count;
    ampEnvelope.release();
    filterEnvelope.release();
    segmentEnvelope.release();
}

void SynthVoice::stop(unsigned count) noexcept {
    eventCount = count;
    noteNumber = -1;
    ampEnvelope.reset();
    filterEnvelope.reset();
    segmentEnvelope.reset();
}

bool SynthVoice::prepToGetSamples(float masterVolume, float phaseDeltaMultiplier, float cutoffMultiple,
                                  float cutoffStrength, float resLinear) noexcept {
    constexpr int kFadeSegment = 1;
    // True means the voice is idle; gain and filter settings are left untouched.
    if (ampEnvelope.isIdle()) {
        return true;
    }
    if (ampEnvelope.currentSegment() == kFadeSegment) {
        const float level = ampEnvelope.step();
        gain = noteVolume * masterVolume * level;
        if (ampEnvelope.currentSegment() != kFadeSegment) {
            // The fade has ended: the voice takes up its new note or its new velocity.
            noteVolume = newNoteVolume;
            // Uses the level from the fade's last step, since the restarted amplitude envelope is
            // first stepped at the next call.
            gain = noteVolume * masterVolume * level;
            if (newNoteNumber >= 0) {
                tune(noteFrequency);
                noteNumber = newNoteNumber;
            }
            startEnvelopes();
        }
    } else {
        gain = noteVolume * masterVolume * ampEnvelope.step();
    }
    const float e = filterEnvelope.step();
    // The cutoff tracks the note: 440 Hz with multiple 2, strength 3 and envelope 0.5 gives 440 ×
    // 4.5 = 1980 Hz.
    const double cutoffHz = noteFrequency * (1.0f + cutoffMultiple + cutoffStrength * e);
    leftFilter.setParameters(cutoffHz, resLinear);
    rightFilter.setParameters(cutoffHz, resLinear);
    osc1.phaseDeltaMultiplier = phaseDeltaMultiplier;
    osc2.phaseDeltaMultiplier = phaseDeltaMultiplier;
    osc3.phaseDeltaMultiplier = phaseDeltaMultiplier;
    return false;
}

bool SynthVoice::getSamples(int sampleCount, float* outLeft, float* outRight) noexcept {
    const float mix1 = parameters->osc1MixLevel;
    const float mix2 = parameters->osc2MixLevel;
    const float mix3 = parameters->osc3MixLevel;
    // `init` gives both filters the same number of stages, so the left one answers for both.
    const bool filtered = leftFilter.stageCount != 0;
    for (int f = 0; f < sampleCount; ++f) {
        float left = 0.0f;
        float right = 0.0f;
        osc1.getSamples(&left, &right, mix1);
        osc2.getSamples(&left, &right, mix2);
        osc3.getSamples(&left, &right, mix3);
        if (filtered) {
            // Gain is applied ahead of the filter, so a gain change between blocks is smoothed by
            // the filter's history.
            outLeft[f] += leftFilter.process(gain * left);
            outRight[f] += rightFilter.process(gain * right);
        } else {
            outLeft[f] += gain * left;
            outRight[f] += gain * right;
        }
    }
    return false;
}

} // namespace VeloraCore

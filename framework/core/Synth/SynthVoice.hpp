#pragma once

#include "framework/core/Sampler/ADSREnvelope.hpp"
#include "framework/core/Synth/DrawbarsOscillator.hpp"
#include "framework/core/Synth/EnsembleOscillator.hpp"
#include "framework/core/Synth/Envelope.hpp"
#include "framework/core/Synth/MultiStageFilter.hpp"

#include <array>

namespace VeloraCore {

// Oscillator and filter settings every voice of a synth reads.
struct SynthVoiceParameters {
    int osc1PhaseCount = 4;
    float osc1FrequencySpread = 25.0f; // cents
    float osc1PanSpread = 0.95f;       // 0 … 1
    float osc1PitchOffset = 0.0f;      // semitones
    float osc1MixLevel = 0.7f;
    int osc2PhaseCount = 2;
    float osc2FrequencySpread = 15.0f;
    float osc2PanSpread = 1.0f;
    float osc2PitchOffset = -12.0f;
    float osc2MixLevel = 0.6f;
    std::array<float, DrawbarsOscillator::kHarmonicCount> osc3Drawbars{0.6f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f,
                                                                       0.4f, 0.0f, 0.0f, 0.0f};
    float osc3MixLevel = 0.5f;
    int filterStages = 2; // sections per side; 0 bypasses the filters
};

// One voice of the synth: two detuned, panned ensembles and a drawbar oscillator, scaled by note volume,
// master volume and an amplitude envelope, through a left and a right multi-stage low-pass filter whose
// cutoff follows the note frequency and a filter envelope.
//
// `init` runs on a control thread; the rest on the render thread, allocation-free. `prepToGetSamples` runs
// once per control step of 16 frames, `getSamples` renders that step's frames.
class SynthVoice {
public:
    // Links the stacks and shared records and sets the oscillators and filters up. Control thread.
    void init(double sampleRate, WaveStack* osc1Stack, WaveStack* osc2Stack, WaveStack* osc3Stack,
              SynthVoiceParameters* voiceParameters, EnvelopeParameters* segmentParameters);

    // Starts `noteNumber` at `frequency`. Render thread.
    void start(unsigned eventCount, unsigned noteNumber, float frequency, float volume) noexcept;
    // The same note struck again: fades out, then attacks at `volume`. Render thread.
    void restart(unsigned eventCount, float volume) noexcept;
    // Taken for another note: fades out, then plays `noteNumber` at `frequency`. Render thread.
    void restart(unsigned eventCount, unsigned noteNumber, float frequency, float volume) noexcept;
    // Render thread.
    void release(unsigned eventCount) noexcept;
    // Frees the voice at once. Render thread.
    void stop(unsigned eventCount) noexcept;

    // One control step; true when the voice is already silent and is to be stopped. Render thread.
    bool prepToGetSamples(float masterVolume, float phaseDeltaMultiplier, float cutoffMultiple, float cutoffStrength,
                          float resLinear) noexcept;
    // Adds `sampleCount` frames into the two buffers; returns false. Render thread.
    bool getSamples(int sampleCount, float* outLeft, float* outRight) noexcept;

    SynthVoiceParameters* parameters = nullptr; // shared, not owned
    EnsembleOscillator osc1;
    EnsembleOscillator osc2;
    DrawbarsOscillator osc3;
    MultiStageFilter leftFilter;
    MultiStageFilter rightFilter;
    ADSREnvelope ampEnvelope;
    ADSREnvelope filterEnvelope;
    Envelope segmentEnvelope;
    unsigned eventCount = 0;  // the core's event counter at this voice's last event
    int noteNumber = -1;      // −1 when free
    float noteFrequency = 0.0f;
    float noteVolume = 0.0f;
    int newNoteNumber = -1;   // note to take over when the fade ends; −1 for the same note
    float newNoteVolume = 0.0f;
    float gain = 0.0f;        // note volume × master volume × amplitude envelope, per control step

private:
    void tune(float frequency) noexcept;
    void startEnvelopes() noexcept;
};

} // namespace VeloraCore

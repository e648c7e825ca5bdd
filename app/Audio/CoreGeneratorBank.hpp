#pragma once

#include "app/Audio/MorphOscillator.hpp"
#include "app/Audio/NotePair.hpp"
#include "app/Audio/NotePath.hpp"
#include "app/Audio/OSCWaveforms.hpp"
#include "app/Audio/PWMOscillator.hpp"

#include "app/presets/SFZDefinition.hpp"
#include "framework/Common/MIDI/VLMIDIInstrument.hpp"
#include "framework/Common/Nodes/Filters/HighPassFilter/VLHighPassFilter.hpp"
#include "framework/Common/Nodes/Mixing/Booster/VLBooster.hpp"
#include "framework/Common/Nodes/Mixing/Panner/VLPanner.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSampler.hpp"
#include "framework/Common/Nodes/VLDryWetMixer.hpp"
#include "framework/Common/Nodes/VLMixer.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// The instrument's two-layer sound source. Each layer sounds as a sampler or as one of its two
// oscillator voice banks, within its own key range; sampler velocities are mapped into the
// layer's velocity range. Layer 2 passes a 6900 Hz high-pass; the layers meet in a cross-fader
// and the source mixer, which is the bank's own node.
//
// Note operations may be called from any thread: they enter the note path, whose one consumer
// applies them in arrival order (the held notes and the banks' voice lists have that one
// owner). Fields the parameter application writes are atomics or are set on the control
// thread; the pitch offsets reach the samplers on the calling thread, which in a host is its
// render thread for a port change or a pitch wheel (a parameter write, no allocation).
class CoreGeneratorBank : public VLMIDIInstrument, private NoteEventTarget {
public:
    static constexpr int kVoicesPerBank = 12;

    // Builds both layers and attaches the note path to the shared engine. Control thread.
    static std::shared_ptr<CoreGeneratorBank> create();
    ~CoreGeneratorBank() override;

    std::atomic<double> globalbend{0};
    std::atomic<double> globalBendTuning{0};
    std::atomic<double> sampler1Detune{0}, sampler2Detune{0};
    std::atomic<double> sampler1SemitoneOffset{0}, sampler2SemitoneOffset{0};
    std::atomic<NoteRange> sampler1Range{NoteRange{}}, sampler2Range{NoteRange{}};
    std::uint8_t channel = 0;
    std::shared_ptr<VLSampler> sampler1, sampler2;
    std::shared_ptr<VLPanner> sampler1Panner, sampler2Panner;
    std::shared_ptr<VLMixer> layer1Mixer, layer2Mixer;
    std::shared_ptr<VLDryWetMixer> oscBalancer;
    std::shared_ptr<VLMixer> sourceMixer;
    std::vector<std::shared_ptr<VLSampler>> samplers;
    std::shared_ptr<VLHighPassFilter> layer2HighPass;
    std::atomic<double> layer1VelocityMin{0}, layer1VelocityMax{127}, layer2VelocityMin{0}, layer2VelocityMax{127};
    std::optional<SFZDefinition> layer1SFZ, layer2SFZ;
    double layer1TempRelease = 0.2, layer2TempRelease = 0.2;
    std::atomic<bool> isPresetLoaded{false};
    std::atomic<OSCWaveforms> osc1Wave{OSCWaveforms::sine}, osc2Wave{OSCWaveforms::sine};
    std::atomic<bool> layer1OscMode{false}, layer2OscMode{false};
    std::atomic<bool> layer1PWMMode{false}, layer2PWMMode{false};
    std::atomic<bool> isSeqRunning{false};
    std::shared_ptr<VLBooster> pwmOsc1Booster, pwmOsc2Booster;
    std::shared_ptr<VLMixer> pwmOsc1Mixer, pwmOsc2Mixer;
    std::shared_ptr<VLMixer> osc1Mixer, osc2Mixer;
    std::shared_ptr<VLBooster> osc1Booster, osc2Booster;
    std::shared_ptr<PWMOscillator> pwmOsc1, pwmOsc2;
    std::shared_ptr<MorphOscillator> realOsc1, realOsc2;

    // The held notes, at most one per note, in the order struck. Consumer of the note path (a
    // copy: any thread once the path is idle, for tests and read-back).
    std::vector<NotePair> onNotes() const;

    // --- Note operations: any thread ---
    void playLayer1Note(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel, std::uint64_t offset,
                        bool deferPulseWidth);
    void playLayer2Note(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel, std::uint64_t offset,
                        bool deferPulseWidth);
    // Both layers, then the note joins the held notes (replacing an earlier entry of it).
    void playNoteOnBothLayers(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel, std::uint64_t offset);
    void stopLayer1Note(std::uint8_t note, std::uint8_t channel, std::uint64_t offset);
    void stopLayer2Note(std::uint8_t note, std::uint8_t channel, std::uint64_t offset);
    void stopNoteOnBothLayers(std::uint8_t note, std::uint8_t channel);
    // The layer's pulse-width bank releases the note when the layer plays it; otherwise the
    // layer's sampler gets a note-off at offset 0 and its morphing bank releases the note.
    void stopLayerNoteOnBanks(int layer, std::uint8_t note, std::uint8_t channel);
    void stopAllNotes();
    void stopAllLayerNotes(int layer);
    void restartLayerOscillators(int layer);
    void replayHeldNotes(int layer);
    void sustainPedal(bool pedalDown);

    // Recomputes the pitch of both layers, or of layer 1 or 2 alone: samplers at once, banks
    // through the note path (with a replay of held notes on layers in oscillator mode). Any
    // thread.
    void applyPitchOffsets();
    void applyPitchOffsets(int layer);
    // Every sampler's pitch decay. Control thread.
    void setPitchDecayDuration(double seconds);

    NotePath& notePath() noexcept { return notePath_; }

    // A velocity mapped into a layer's velocity range, truncated (low + (high - low) x v / 127).
    static std::uint8_t samplerVelocity(std::uint8_t velocity, double low, double high) noexcept;
    // The layer's sampler offset: `offset` modulo the framework's buffer length.
    static std::uint32_t cycleOffset(std::uint64_t offset) noexcept;

private:
    enum Kind : std::uint8_t {
        kPlayLayer, kPlayBoth, kStopLayerSampler, kStopLayerBanks, kStopBoth, kPanic, kStopAllLayer, kRestartLayer, kReplay,
        kPitch, kPedal
    };

    CoreGeneratorBank();
    void build();
    void submit(Kind kind, std::uint8_t note = 0, std::uint8_t velocity = 0, std::uint8_t channel = 0,
                int layer = 0, std::uint64_t offset = 0, bool flag = false, double v1 = 0, double v2 = 0);

    // Consumer side.
    void applyNoteEvent(const NoteEvent& event) override;
    void fireDueActions() override;
    void advanceFrames(std::uint32_t frames) override;
    void playLayer(int layer, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel, std::uint32_t offset,
                   bool deferPulseWidth);
    void sendSampler(int layer, std::uint8_t status, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity,
                     std::uint32_t offset);
    void releaseOnLayer(int layer, std::uint8_t note, std::uint8_t channel);
    void killLayer(int layer, std::uint8_t note);
    void replay(int layer);
    void panic();
    bool layerOscMode(int layer) const noexcept;
    bool layerPWMMode(int layer) const noexcept;

    std::vector<NotePair> onNotes_; // consumer only
    NotePath notePath_;
};

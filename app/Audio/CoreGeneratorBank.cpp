/*
 * Plays notes on two layers, each holding a sampler and two oscillator banks, and mixes them into
 * one output node. Requests for notes, pitch and the pedal are packed by submit() into events on
 * the note path, and applyNoteEvent() carries them out on the consumer's side, choosing sampler or
 * bank from the layer's mode flags. The consumer also keeps onNotes_, the list of held notes that
 * replay() strikes again after a restart or pitch change. The graph is built by create(), which
 * attaches the note path last, so the nodes an event touches already exist.
 */
#include "app/Audio/CoreGeneratorBank.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/audiounit/MusicDevice.hpp"

#include <cmath>

namespace {

// Status bytes with an empty low nibble; sendSampler() fills that nibble with the channel.
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;

// Starting state for both samplers: full level at once with no envelope times, no filter, no
// vibrato and no glide rate. Each sampler is created from its own call, so the layers begin
// identical and diverge only through later setters.
VLSampler::Settings layerSamplerSettings() {
    VLSampler::Settings s;
    s.masterVolume = 1;
    s.pitchBend = 0;
    s.vibratoDepth = 0;
    s.vibratoFrequency = 5;
    s.voiceVibratoDepth = 0;
    s.voiceVibratoFrequency = 5;
    s.filterCutoff = 4;
    s.filterStrength = 20;
    s.filterResonance = 0;
    s.attackDuration = s.holdDuration = s.decayDuration = s.releaseHoldDuration = s.releaseDuration = 0;
    s.sustainLevel = 1;
    s.restartVoiceLFO = false;
    s.filterEnable = false;
    s.filterAttackDuration = s.filterDecayDuration = s.filterSustainLevel = s.filterReleaseDuration = 0;
    s.pitchAttackDuration = s.pitchDecayDuration = s.pitchReleaseDuration = 0;
    s.pitchSustainLevel = 1;
    s.pitchADSRSemitones = 0;
    s.glideRate = 0;
    s.loopThruRelease = true;
    s.isMonophonic = false;
    s.isLegato = false;
    s.isOSC = false;
    s.oscWidth = 0;
    s.isVintageFilterADSR = false;
    s.isJunoFilter = false;
    s.isGlideOn = true;
    s.userCutoff = 0;
    s.keyATuning = 440;
    s.numberOfVoices = 64;
    s.keyTrackingFraction = 1;
    s.filterEnvelopeVelocityScaling = 0;
    return s;
}

} // namespace

CoreGeneratorBank::CoreGeneratorBank() : VLMIDIInstrument(std::string("Pixtorn")) {}

std::shared_ptr<CoreGeneratorBank> CoreGeneratorBank::create() {
    std::shared_ptr<CoreGeneratorBank> bank(new CoreGeneratorBank());
    bank->openPrivateDestination();
    bank->build();
    return bank;
}

// The note path holds a raw pointer to this bank, so it must let go before the members that events
// use are destroyed.
CoreGeneratorBank::~CoreGeneratorBank() { notePath_.detach(); }

// Builds the graph from sources to output. Order matters, since each node takes its inputs at
// construction: samplers and banks first, then boosters, layer mixers, panners, and last the
// balance between the layers.
void CoreGeneratorBank::build() {
    sampler1 = VLSampler::create(layerSamplerSettings());
    sampler2 = VLSampler::create(layerSamplerSettings());
    sampler1->setMasterVolume(1);
    sampler2->setMasterVolume(1);
    samplers = {sampler1, sampler2};

    pwmOsc1 = PWMOscillator::create(kVoicesPerBank, false, 0.01, 0.01, 1, 0.1);
    pwmOsc2 = PWMOscillator::create(kVoicesPerBank, false, 0.01, 0.01, 1, 0.1);
    realOsc1 = MorphOscillator::create(kVoicesPerBank, false, 0.01, 0.01, 1, 0.1);
    realOsc2 = MorphOscillator::create(kVoicesPerBank, false, 0.01, 0.01, 1, 0.1);
    // All four banks must run at the engine's rate, or their pitch and timing would be off.
    const double rate = VLSettings::sampleRate();
    pwmOsc1->setSampleRate(rate);
    pwmOsc2->setSampleRate(rate);
    realOsc1->setSampleRate(rate);
    realOsc2->setSampleRate(rate);

    pwmOsc1Booster = VLBooster::create(pwmOsc1, 2);
    pwmOsc2Booster = VLBooster::create(pwmOsc2, 2);
    pwmOsc1Mixer = std::make_shared<VLMixer>(std::vector<std::shared_ptr<VLNode>>{pwmOsc1Booster});
    pwmOsc2Mixer = std::make_shared<VLMixer>(std::vector<std::shared_ptr<VLNode>>{pwmOsc2Booster});
    osc1Booster = VLBooster::create(realOsc1, 2);
    osc2Booster = VLBooster::create(realOsc2, 2);
    osc1Mixer = std::make_shared<VLMixer>(std::vector<std::shared_ptr<VLNode>>{osc1Booster});
    osc2Mixer = std::make_shared<VLMixer>(std::vector<std::shared_ptr<VLNode>>{osc2Booster});
    // Each bank with its booster and mixer rests as one group, which takes in the bank's own.
    for (const auto& mixer : {osc1Mixer, osc2Mixer, pwmOsc1Mixer, pwmOsc2Mixer})
        if (const auto& node = mixer->avAudioNode()) node->restAsGroup();

    // Layer 1: sampler and both banks, then the panner.
    layer1Mixer = std::make_shared<VLMixer>(std::vector<std::shared_ptr<VLNode>>{sampler1, osc1Mixer, pwmOsc1Mixer});
    sampler1Panner = VLPanner::create(layer1Mixer, 0);
    // Layer 2: the same through the high-pass.
    layer2Mixer = std::make_shared<VLMixer>(std::vector<std::shared_ptr<VLNode>>{sampler2, osc2Mixer, pwmOsc2Mixer});
    layer2HighPass = std::make_shared<VLHighPassFilter>(layer2Mixer, 6900, 0);
    sampler2Panner = VLPanner::create(layer2HighPass, 0);

    // Layer 1 is the first input and layer 2 the second, so swapping them would reverse the
    // meaning of the balance value.
    oscBalancer = std::make_shared<VLDryWetMixer>(sampler1Panner, sampler2Panner, 0);
    sourceMixer = std::make_shared<VLMixer>(std::vector<std::shared_ptr<VLNode>>{oscBalancer});
    setAvAudioNode(sourceMixer->avAudioNode());

    // Room for one entry per MIDI note. The consumer checks the size against this capacity before
    // adding, so the list never has to allocate while notes are being handled.
    onNotes_.reserve(128);
    // The target is set before attaching, so that the path knows where source events go once it
    // starts delivering.
    notePath_.setTarget(NoteEvent::Target::source, this);
    notePath_.attach(VLManager::engine());
}

std::vector<NotePair> CoreGeneratorBank::onNotes() const { return onNotes_; }

// Scales a 0 to 127 velocity linearly into low..high, drops the fraction and clamps to the MIDI
// range. With low 20 and high 100, velocity 64 gives 20 + 80 * 64 / 127 = 60.3, so 60. A low above
// high inverts the response.
std::uint8_t CoreGeneratorBank::samplerVelocity(std::uint8_t velocity, double low, double high) noexcept {
    const double mapped = low + (high - low) * velocity / 127.0;
    return static_cast<std::uint8_t>(std::clamp(std::trunc(mapped), 0.0, 127.0));
}

// Wraps a sample offset into one buffer: with 512 samples, 1300 becomes 276. The remainder is also
// what makes the narrowing to 32 bits harmless. The buffer length must not be zero.
std::uint32_t CoreGeneratorBank::cycleOffset(std::uint64_t offset) noexcept {
    const std::uint64_t n = VLSettings::bufferLength().samplesCount();
    return static_cast<std::uint32_t>(offset % n);
}

// The single way onto the note path for this class. It touches no voice itself, so the public
// calls return without waiting on the sound being changed here.
void CoreGeneratorBank::submit(Kind kind, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel, int layer,
                               std::uint64_t offset, bool flag, double v1, double v2) {
    notePath_.submit({.target = NoteEvent::Target::source,
                      .kind = kind,
                      .note = note,
                      .velocity = velocity,
                      .channel = channel,
                      .layer = static_cast<std::int8_t>(layer),
                      .flag = flag,
                      .offset = cycleOffset(offset),
                      .value1 = v1,
                      .value2 = v2});
}

// --- Note operations ----------------------------------------------------------

void CoreGeneratorBank::playLayer1Note(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel,
                                       std::uint64_t offset, bool deferPulseWidth) {
    // The event's flag carries deferPulseWidth, which matters only if the layer turns out to be in
    // pulse-width mode when the event is applied. Unlike playNoteOnBothLayers(), this doesn't
    // enter the note in onNotes_, so replay() won't strike it again.
    submit(kPlayLayer, note, velocity, channel, 1, offset, deferPulseWidth);
}

void CoreGeneratorBank::playLayer2Note(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel,
                                       std::uint64_t offset, bool deferPulseWidth) {
    submit(kPlayLayer, note, velocity, channel, 2, offset, deferPulseWidth);
}

void CoreGeneratorBank::playNoteOnBothLayers(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel,
                                             std::uint64_t offset) {
    submit(kPlayBoth, note, velocity, channel, 0, offset);
}

void CoreGeneratorBank::stopLayer1Note(std::uint8_t note, std::uint8_t channel, std::uint64_t offset) {
    // Reaches the sampler alone; a note sounding on the layer's oscillator banks needs
    // stopLayerNoteOnBanks().
    submit(kStopLayerSampler, note, 0, channel, 1, offset);
}

void CoreGeneratorBank::stopLayer2Note(std::uint8_t note, std::uint8_t channel, std::uint64_t offset) {
    submit(kStopLayerSampler, note, 0, channel, 2, offset);
}

void CoreGeneratorBank::stopNoteOnBothLayers(std::uint8_t note, std::uint8_t channel) {
    submit(kStopBoth, note, 0, channel);
}

void CoreGeneratorBank::stopLayerNoteOnBanks(int layer, std::uint8_t note, std::uint8_t channel) {
    // Any layer other than 1 counts as 2. The consumer's releaseOnLayer() also sends the sampler a
    // note-off unless the layer is in pulse-width mode.
    submit(kStopLayerBanks, note, 0, channel, layer == 1 ? 1 : 2);
}

void CoreGeneratorBank::stopAllNotes() { submit(kPanic); }

void CoreGeneratorBank::stopAllLayerNotes(int layer) {
    // 0 and 1 are layer 1, 2 is layer 2; nothing else.
    if (layer < 0 || layer > 2) return;
    submit(kStopAllLayer, 0, 0, 0, layer == 2 ? 2 : 1);
}

void CoreGeneratorBank::restartLayerOscillators(int layer) { submit(kRestartLayer, 0, 0, 0, layer == 1 ? 1 : 2); }

void CoreGeneratorBank::replayHeldNotes(int layer) { submit(kReplay, 0, 0, 0, layer == 1 ? 1 : 2); }

void CoreGeneratorBank::sustainPedal(bool pedalDown) { submit(kPedal, 0, 0, 0, 0, 0, pedalDown); }

void CoreGeneratorBank::applyPitchOffsets() {
    applyPitchOffsets(1);
    applyPitchOffsets(2);
}

// Adds the global bend and tuning to the layer's own offset and detune: 2 + 0 - 12 + 0.1 gives
// -9.9. The sampler takes the sum at once on the calling thread, while the banks receive the same
// value through the note path.
void CoreGeneratorBank::applyPitchOffsets(int layer) {
    const bool first = layer == 1;
    const double pitch = globalbend.load() + globalBendTuning.load() +
                         (first ? sampler1SemitoneOffset.load() : sampler2SemitoneOffset.load()) +
                         (first ? sampler1Detune.load() : sampler2Detune.load());
    (first ? sampler1 : sampler2)->setPitchBend(pitch);
    submit(kPitch, 0, 0, 0, first ? 1 : 2, 0, false, pitch);
}

void CoreGeneratorBank::setPitchDecayDuration(double seconds) {
    for (const auto& sampler : samplers) sampler->setPitchDecayDuration(seconds);
}

// --- The consumer -------------------------------------------------------------

bool CoreGeneratorBank::layerOscMode(int layer) const noexcept {
    return (layer == 1 ? layer1OscMode : layer2OscMode).load(std::memory_order_relaxed);
}

bool CoreGeneratorBank::layerPWMMode(int layer) const noexcept {
    return (layer == 1 ? layer1PWMMode : layer2PWMMode).load(std::memory_order_relaxed);
}

// Carries out one event. Changes to onNotes_ happen here or in panic(), which this calls, so the
// list has one writer.
void CoreGeneratorBank::applyNoteEvent(const NoteEvent& event) {
    switch (event.kind) {
    case kPlayLayer: playLayer(event.layer, event.note, event.velocity, event.channel, event.offset, event.flag); break;
    case kPlayBoth:
        playLayer(1, event.note, event.velocity, event.channel, event.offset, false);
        playLayer(2, event.note, event.velocity, event.channel, event.offset, false);
        // A repeated note replaces its old entry, so each note is listed once with its latest
        // velocity and moves to the end of the replay order.
        std::erase_if(onNotes_, [&](const NotePair& p) { return p.note == event.note; });
        if (onNotes_.size() < onNotes_.capacity()) onNotes_.push_back({event.note, event.velocity});
        break;
    case kStopLayerSampler: sendSampler(event.layer, kNoteOff, event.channel, event.note, 0, event.offset); break;
    case kStopLayerBanks: releaseOnLayer(event.layer, event.note, event.channel); break;
    case kStopBoth:
        releaseOnLayer(1, event.note, event.channel);
        releaseOnLayer(2, event.note, event.channel);
        std::erase_if(onNotes_, [&](const NotePair& p) { return p.note == event.note; });
        break;
    case kPanic: panic(); break;
    case kStopAllLayer:
        // Silences the layer's banks and releases its sampler on channel 0. onNotes_ stays as it
        // is, so a later replay can bring held notes back.
        for (int note = 0; note < 128; ++note) {
            killLayer(event.layer, static_cast<std::uint8_t>(note));
            sendSampler(event.layer, kNoteOff, 0, static_cast<std::uint8_t>(note), 0, 0);
        }
        break;
    case kRestartLayer:
        // Killing every voice first lets the held notes start afresh instead of on top of the old
        // ones.
        for (int note = 0; note < 128; ++note) killLayer(event.layer, static_cast<std::uint8_t>(note));
        replay(event.layer);
        break;
    case kReplay: replay(event.layer); break;
    case kPitch:
        // Both banks of the layer take the bend, whichever is sounding, so a change of waveform
        // keeps the pitch. It is set before the replay below, which strikes the held notes at the
        // new value.
        if (event.layer == 1) realOsc1->pitchBend = pwmOsc1->pitchBend = event.value1;
        else realOsc2->pitchBend = pwmOsc2->pitchBend = event.value1;
        if (layerOscMode(event.layer)) replay(event.layer);
        break;
    case kPedal:
        // The pedal acts on the samplers only; the oscillator banks are not told of it.
        sampler1->sustainPedal(event.flag);
        sampler2->sustainPedal(event.flag);
        break;
    default: break;
    }
}

// Runs on all four banks without asking the layer modes, so a bank's pending actions still come
// due after its layer has switched to another source.
void CoreGeneratorBank::fireDueActions() {
    pwmOsc1->fireDueActions();
    pwmOsc2->fireDueActions();
    realOsc1->fireDueActions();
    realOsc2->fireDueActions();
}

void CoreGeneratorBank::advanceFrames(std::uint32_t frames) {
    pwmOsc1->advance(frames);
    pwmOsc2->advance(frames);
    realOsc1->advance(frames);
    realOsc2->advance(frames);
}

// Notes outside the layer's range are dropped. Oscillator mode decides first: with it off, the
// pulse-width flag is ignored and the sampler plays. Only the sampler path uses the offset and the
// velocity range; the banks get the raw velocity.
void CoreGeneratorBank::playLayer(int layer, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel,
                                  std::uint32_t offset, bool deferPulseWidth) {
    const bool first = layer == 1;
    if (!(first ? sampler1Range : sampler2Range).load(std::memory_order_relaxed).contains(note)) return;
    if (layerOscMode(layer)) {
        if (layerPWMMode(layer)) (first ? pwmOsc1 : pwmOsc2)->play(note, velocity, deferPulseWidth);
        else (first ? realOsc1 : realOsc2)->play(note, velocity);
        return;
    }
    const double low = (first ? layer1VelocityMin : layer2VelocityMin).load(std::memory_order_relaxed);
    const double high = (first ? layer1VelocityMax : layer2VelocityMax).load(std::memory_order_relaxed);
    sendSampler(layer, kNoteOn, channel, note, samplerVelocity(velocity, low, high), offset);
}

// Joins status and channel into one byte, so a note-on for channel 2 is 0x92. The mask keeps the
// channel from spilling into the status bits. With no audio unit the message is dropped.
void CoreGeneratorBank::sendSampler(int layer, std::uint8_t status, std::uint8_t channel, std::uint8_t note,
                                    std::uint8_t velocity, std::uint32_t offset) {
    const auto& unit = (layer == 1 ? sampler1 : sampler2)->internalAU();
    if (!unit) return;
    MusicDeviceMIDIEvent(unit->audioUnit(), status | (channel & 0x0F), note, velocity, offset);
}

// Pulse-width mode needs both flags. Otherwise the sampler and the other bank are both released,
// so the caller need not know which of them played the note.
void CoreGeneratorBank::releaseOnLayer(int layer, std::uint8_t note, std::uint8_t channel) {
    const bool first = layer == 1;
    if (layerPWMMode(layer) && layerOscMode(layer)) {
        (first ? pwmOsc1 : pwmOsc2)->stop(note);
        return;
    }
    sendSampler(layer, kNoteOff, channel, note, 0, 0);
    (first ? realOsc1 : realOsc2)->stop(note);
}

// Kills the note in both banks regardless of mode, which also catches voices begun before a mode
// change. The sampler is left alone.
void CoreGeneratorBank::killLayer(int layer, std::uint8_t note) {
    (layer == 1 ? pwmOsc1 : pwmOsc2)->killNote(note);
    (layer == 1 ? realOsc1 : realOsc2)->killNote(note);
}

// Strikes the held notes again on one layer's bank, and does nothing before a preset is loaded or
// while the sequencer runs. The bank is picked by the layer's waveform, not by the mode flags
// playLayer() uses. onNotes_ is only read, so repeated replays work from the same list.
void CoreGeneratorBank::replay(int layer) {
    if (!isPresetLoaded.load(std::memory_order_relaxed) || isSeqRunning.load(std::memory_order_relaxed)) return;
    const bool first = layer == 1;
    const bool pwm = (first ? osc1Wave : osc2Wave).load(std::memory_order_relaxed) == OSCWaveforms::pwm;
    for (const NotePair& held : onNotes_) {
        if (pwm) (first ? pwmOsc1 : pwmOsc2)->play(held.note, held.velocity, true);
        else (first ? realOsc1 : realOsc2)->play(held.note, held.velocity);
    }
}

// Goes through all 128 notes rather than onNotes_, because notes played on a single layer are not
// listed there.
void CoreGeneratorBank::panic() {
    for (int n = 0; n < 128; ++n) {
        const auto note = static_cast<std::uint8_t>(n);
        sampler1->stop(note);
        sampler2->stop(note);
        realOsc1->killNote(note);
        realOsc2->killNote(note);
        pwmOsc1->killNote(note);
        pwmOsc2->killNote(note);
        sendSampler(2, kNoteOff, 0, note, 0, 0);
        releaseOnLayer(1, note, 0);
        releaseOnLayer(2, note, 0);
    }
    // A last sweep over whole banks, for voices the note-by-note pass did not end.
    realOsc1->silenceAllVoices();
    realOsc2->silenceAllVoices();
    pwmOsc1->silenceAllVoices();
    pwmOsc2->silenceAllVoices();
    // Without this, the next replay would bring the silenced notes back.
    onNotes_.clear();
}

#pragma once

#include "platform/avfaudio/AVAudioUnitMIDIInstrument.hpp"
#include "platform/avfaudio/SamplerInstrument.hpp"
#include "platform/avfaudio/SamplerZone.hpp"
#include "platform/avfaudio/SamplerUnit.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <vector>

// The platform's sampler instrument: a MIDI instrument node over the sampler unit
// ('aumu' 'samp' 'appl') that loads sounds and plays them.
//
// - `loadAudioFiles(at:)` makes each file (WAV, AIFF, CAF, FLAC) a zone (see
//   platform::SamplerZone and platform::ZoneInstrument). `loadInstrument(at:)` reads one
//   audio file so, or a SoundFont file (".sf2") and plays program 0 of its melodic bank 0;
//   `loadSoundBankInstrument` plays a chosen program (bank MSB 121 melodic with the LSB as
//   bank, 120 percussion). ".exs" and ".aupreset" files, and any other format, give an
//   "unsupported format" error.
// - A load builds the new instrument aside and swaps it in; a failed load returns the error
//   and keeps the previous instrument. A new sampler renders silence.
// - Notes and controllers (sustain 64, volume 7, pan 10, all notes off 123), pitch bend
//   (±2 semitones): the sends of AVAudioUnitMIDIInstrument, from any thread, through the
//   unit's bounded event queue.
// - `masterGain` (dB), `stereoPan` (-100 to 100), `globalTuning` (cents): see SamplerUnit.
//
// Loads, reset and the properties: any thread but the render thread.
class AVAudioUnitSampler : public AVAudioUnitMIDIInstrument {
public:
    AVAudioUnitSampler();

    std::expected<void, Error> loadAudioFiles(const std::vector<std::filesystem::path>& at);
    std::expected<void, Error> loadInstrument(const std::filesystem::path& at);
    std::expected<void, Error> loadSoundBankInstrument(const std::filesystem::path& at, std::uint8_t program,
                                                       std::uint8_t bankMSB, std::uint8_t bankLSB);

    // Plays the zones, in list order, as the instrument (a loader of its own fills them); an
    // empty list is refused. Control thread.
    std::expected<void, Error> loadZones(std::vector<platform::SamplerZone> zones);
    // Swaps in an instrument built elsewhere for `outputSampleRate()` (null: silence).
    // Control thread.
    void setInstrument(std::unique_ptr<platform::SamplerInstrument> instrument);
    // The rate new instruments are built for. Control thread.
    double outputSampleRate() const { return unit().outputSampleRate(); }

    // Silences every voice and resets the controllers at the next render cycle.
    void reset();

    float masterGain() const { return unit().masterGain(); }
    void setMasterGain(float decibels) { unit().setMasterGain(decibels); }
    float stereoPan() const { return unit().stereoPan(); }
    void setStereoPan(float pan) { unit().setStereoPan(pan); }
    float globalTuning() const { return unit().globalTuning(); }
    void setGlobalTuning(float cents) { unit().setGlobalTuning(cents); }

    std::string description() const override { return "AVAudioUnitSampler"; }

private:
    platform::SamplerUnit& unit() const { return static_cast<platform::SamplerUnit&>(*auAudioUnit()); }
};

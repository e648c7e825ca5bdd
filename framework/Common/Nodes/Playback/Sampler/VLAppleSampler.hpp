#pragma once

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/avfaudio/AVAudioUnitSampler.hpp"
#include "platform/foundation/Error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The platform's sampler instrument as a graph node: loads WAV files, audio files,
// instrument files and SoundFont programs into its AVAudioUnitSampler, plays and stops
// notes on it and sets its gain, pan and tuning. Names without a leading "/" are looked up
// in the main bundle's resources.
//
// Failures are logged and returned: a file not found is an "NSURLErrorDomain" error of code
// 256, a failed platform load the platform's error, a note played while the engine is
// stopped `VLError::VeloraNotRunning`. A failed load keeps the instrument that played.
// Control thread, except `play`, `stop` and `setPitchbend`, which any thread but the
// render thread may call.
class VLAppleSampler : public VLNode {
public:
    static constexpr int kMelodicBank = 0x79;
    static constexpr int kPercussionBank = 0x78;

    // Makes the sampler unit and attaches it to the shared engine.
    VLAppleSampler();

    std::shared_ptr<AUAudioUnit> internalAU() const { return internalAU_; }
    const std::shared_ptr<AVAudioUnitSampler>& samplerUnit() const { return samplerUnit_; }

    // The files of the last `loadAudioFile` or `loadAudioFiles`; setting loads the new list
    // and logs "Could not load audio files" when that fails.
    virtual std::vector<std::shared_ptr<VLAudioFile>> audioFiles() const { return audioFiles_; }
    virtual void setAudioFiles(std::vector<std::shared_ptr<VLAudioFile>> files);

    // Semitones: the unit's global tuning in cents / 100.
    double tuning() const;
    void setTuning(double semitones);
    // The master gain in dB, unchanged.
    double amplitude() const { return amplitude_; }
    void setAmplitude(double decibels);
    // 0 to 1 mapped onto a master gain of -90 to 0 dB.
    double volume() const { return volume_; }
    void setVolume(double volume);
    // -1 to 1 mapped onto the unit's stereo pan of -100 to 100.
    double pan() const { return pan_; }
    void setPan(double pan);

    // `file` + "." + `withExtension` when `file` is an absolute path to an existing file,
    // else the main bundle's resource of that name and extension, or none.
    virtual std::optional<std::filesystem::path> findFileURL(const std::string& file,
                                                             const std::string& withExtension) const;

    virtual std::expected<void, Error> loadWav(const std::string& file);
    virtual std::expected<void, Error> loadEXS24(const std::string& file);
    virtual std::expected<void, Error> loadAudioFile(const std::shared_ptr<VLAudioFile>& file);
    virtual std::expected<void, Error> loadAudioFiles(const std::vector<std::shared_ptr<VLAudioFile>>& files);
    // The instrument file at `path` as given, without a bundle look-up.
    virtual std::expected<void, Error> loadPath(const std::string& path);
    // The bundle resource `file` with the extension `type`.
    virtual std::expected<void, Error> loadInstrument(const std::string& file, const std::string& type);

    // Plays the note while the shared engine runs; `VLError::VeloraNotRunning` otherwise.
    virtual std::expected<void, Error> play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel);
    // Stops the note, whether or not the engine runs.
    virtual std::expected<void, Error> stop(std::uint8_t noteNumber, std::uint8_t channel);

    // The SoundFont program `preset` of the bundle's "<file>.sf2": a `bank` below 128 is a
    // melodic bank (MSB 121), 128 and above percussion (MSB 120); the LSB is `bank` modulo
    // 128. `preset` 0 to 255 and `bank` 0 and above, else an error with the unit
    // untouched.
    virtual std::expected<void, Error> loadSoundFont(const std::string& file, int preset, int bank);
    // The same with bank MSB `type` (0 to 255) and LSB 0.
    virtual std::expected<void, Error> loadSoundFontType(const std::string& file, int preset, int type);
    virtual std::expected<void, Error> loadMelodicSoundFont(const std::string& file, int preset);
    virtual std::expected<void, Error> loadPercussiveSoundFont(const std::string& file, int preset);

    virtual void setPitchbend(std::uint16_t amount, std::uint8_t channel);

protected:
    // The unit's start and stop of a note, under VLTry; a send the unit refuses is an error.
    std::expected<void, Error> startNoteOnUnit(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel);
    std::expected<void, Error> stopNoteOnUnit(std::uint8_t noteNumber, std::uint8_t channel);

private:
    std::expected<void, Error> loadSoundBank(const std::string& file, int preset, int bankMSB, int bankLSB);
    std::expected<void, Error> loadURLs(const std::vector<std::filesystem::path>& urls);

    std::shared_ptr<AUAudioUnit> internalAU_;
    std::vector<std::shared_ptr<VLAudioFile>> audioFiles_;
    std::shared_ptr<AVAudioUnitSampler> samplerUnit_;
    double amplitude_ = 0;
    double volume_ = 1;
    double pan_ = 0;
};

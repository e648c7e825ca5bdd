/*
 * Turns names, audio files and paths into load calls on one AVAudioUnitSampler, and sends notes,
 * gain, pan, tuning and pitch bend to that same unit. A load by name first resolves the name to a
 * path through findFileURL(), then loads it, and resets the unit once the load has succeeded; a
 * failure is logged and returned. The list of audio files is a record beside the unit: loads by
 * WAV name, instrument, path or SoundFont leave it as it was. Notes reach the unit through two
 * protected helpers that subclasses can call without the engine check in play().
 */
#include "framework/Common/Nodes/Playback/Sampler/VLAppleSampler.hpp"

#include "framework/Common/Internals/Taper.hpp"
#include "framework/Common/Internals/VLError.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLTry.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/Bundle.hpp"

#include <system_error>

namespace {

// Status of the errors this class makes itself, for unusable arguments and for notes the unit
// refuses.
constexpr OSStatus kParameterError = -50;

// The error of a file that is not found.
Error fileNotFound() { return Error("NSURLErrorDomain", 256); }

#define VLLogError(...) VLLogTo(VLLogCategory::general(), OSLogType::error, __VA_ARGS__)

} // namespace

// The cast relies on avAudioUnit() returning the sampler unit handed to VLNode here. Both members
// refer to that one unit, so a change through either is seen by the other.
VLAppleSampler::VLAppleSampler() : VLNode(std::make_shared<AVAudioUnitSampler>(), true, UnitTag{}) {
    samplerUnit_ = std::static_pointer_cast<AVAudioUnitSampler>(avAudioUnit());
    internalAU_ = samplerUnit_->auAudioUnit();
}

// Dispatches to the virtual loadAudioFiles(), so an override takes part. A failed platform load
// logs twice, once there and once here.
void VLAppleSampler::setAudioFiles(std::vector<std::shared_ptr<VLAudioFile>> files) {
    if (!loadAudioFiles(files)) VLLogError("Could not load audio files");
}

double VLAppleSampler::tuning() const { return samplerUnit_->globalTuning() / 100.0; }

// The unit counts in cents, 100 to a semitone: 1.5 semitones are stored as 150 and tuning() reads
// them back as 1.5.
void VLAppleSampler::setTuning(double semitones) { samplerUnit_->setGlobalTuning(static_cast<float>(semitones * 100)); }

// Amplitude and volume drive the same master gain, so the later call decides what is heard. Each
// getter returns the value last given to its own setter, not the gain now in force.
void VLAppleSampler::setAmplitude(double decibels) {
    amplitude_ = decibels;
    samplerUnit_->setMasterGain(static_cast<float>(decibels));
}

void VLAppleSampler::setVolume(double volume) {
    volume_ = volume;
    // The ends of the range: volume 0 gives -90 dB, which is very quiet but not a true zero gain,
    // and volume 1 gives 0 dB.
    samplerUnit_->setMasterGain(static_cast<float>(denormalized(volume, -90.0, 0.0, 1.0)));
}

void VLAppleSampler::setPan(double pan) {
    pan_ = pan;
    samplerUnit_->setStereoPan(static_cast<float>(pan * 100));
}

std::optional<std::filesystem::path> VLAppleSampler::findFileURL(const std::string& file,
                                                                 const std::string& withExtension) const {
    // "/tmp/kick" with "wav" is tried as "/tmp/kick.wav". An absolute name without such a file
    // falls through to the bundle look-up instead of failing here.
    if (!file.empty() && file.front() == '/') {
        const std::filesystem::path path = file + "." + withExtension;
        // With an error code, exists() reports a file system failure as "not there" rather than
        // throwing.
        std::error_code error;
        if (std::filesystem::exists(path, error)) return path;
    }
    return Bundle::main().url(file, withExtension);
}

std::expected<void, Error> VLAppleSampler::loadURLs(const std::vector<std::filesystem::path>& urls) {
    return VLTry([&]() -> std::expected<void, Error> {
        if (auto loaded = samplerUnit_->loadAudioFiles(urls); !loaded) return loaded;
        // Reset follows a successful load alone; on failure the early return leaves the unit's
        // state untouched.
        samplerUnit_->reset();
        return {};
    });
}

std::expected<void, Error> VLAppleSampler::loadWav(const std::string& file) {
    const auto url = findFileURL(file, "wav");
    if (!url) {
        VLLogError("WAV file not found.");
        return std::unexpected(fileNotFound());
    }
    // Goes straight to loadURLs(), so audioFiles() does not list a file loaded this way.
    auto loaded = loadURLs({*url});
    if (!loaded) VLLogError("Error loading wav file at " + url->string());
    return loaded;
}

std::expected<void, Error> VLAppleSampler::loadEXS24(const std::string& file) { return loadInstrument(file, "exs"); }

std::expected<void, Error> VLAppleSampler::loadInstrument(const std::string& file, const std::string& type) {
    const auto url = findFileURL(file, type);
    if (!url) {
        VLLogError("File not found: " + file);
        return std::unexpected(fileNotFound());
    }
    auto loaded = VLTry([&]() -> std::expected<void, Error> {
        if (auto done = samplerUnit_->loadInstrument(*url); !done) return done;
        samplerUnit_->reset();
        return {};
    });
    if (!loaded) VLLogError("Error loading instrument resource " + file);
    return loaded;
}

std::expected<void, Error> VLAppleSampler::loadAudioFile(const std::shared_ptr<VLAudioFile>& file) {
    // A null file is refused before audioFiles_ changes, so the previous list survives.
    if (!file) return std::unexpected(Error::withStatus(kParameterError, "No audio file"));
    // Recorded before the load, so the list names the file last asked for even when the unit then
    // rejects it.
    audioFiles_ = {file};
    auto loaded = loadURLs({file->url()});
    if (!loaded) VLLogError("Error loading audio file \"" + file->fileNamePlusExtension() + "\"");
    return loaded;
}

std::expected<void, Error> VLAppleSampler::loadAudioFiles(const std::vector<std::shared_ptr<VLAudioFile>>& files) {
    audioFiles_ = files;
    std::vector<std::filesystem::path> urls;
    urls.reserve(files.size());
    // Null entries stay in audioFiles_ but contribute no URL, so the unit can receive fewer files
    // than the list holds.
    for (const auto& file : files)
        if (file) urls.push_back(file->url());
    auto loaded = loadURLs(urls);
    if (!loaded) VLLogError("Error loading audio files");
    return loaded;
}

std::expected<void, Error> VLAppleSampler::loadPath(const std::string& path) {
    auto loaded = VLTry([&]() -> std::expected<void, Error> {
        if (auto done = samplerUnit_->loadInstrument(std::filesystem::path(path)); !done) return done;
        samplerUnit_->reset();
        return {};
    });
    if (!loaded) VLLogError("Error VLSampler.loadPath loading file at " + path);
    return loaded;
}

std::expected<void, Error> VLAppleSampler::startNoteOnUnit(std::uint8_t noteNumber, std::uint8_t velocity,
                                                           std::uint8_t channel) {
    return VLTry([&]() -> std::expected<void, Error> {
        // The unit answers with a plain yes or no; a no becomes an error here so that callers
        // handle refused notes like failed loads.
        if (samplerUnit_->startNote(noteNumber, velocity, channel)) return {};
        return std::unexpected(Error::withStatus(kParameterError, "The sampler refused the note"));
    });
}

std::expected<void, Error> VLAppleSampler::stopNoteOnUnit(std::uint8_t noteNumber, std::uint8_t channel) {
    return VLTry([&]() -> std::expected<void, Error> {
        if (samplerUnit_->stopNote(noteNumber, channel)) return {};
        return std::unexpected(Error::withStatus(kParameterError, "The sampler refused the note-off"));
    });
}

std::expected<void, Error> VLAppleSampler::play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel) {
    // The check sits here and not in startNoteOnUnit(), which lets a subclass start notes by its
    // own rules.
    if (!VLManager::engine()->isRunning()) {
        VLLogError("Cannot play note - Velora not running");
        return std::unexpected(makeError(VLError::VeloraNotRunning));
    }
    return startNoteOnUnit(noteNumber, velocity, channel);
}

std::expected<void, Error> VLAppleSampler::stop(std::uint8_t noteNumber, std::uint8_t channel) {
    return stopNoteOnUnit(noteNumber, channel);
}

std::expected<void, Error> VLAppleSampler::loadSoundBank(const std::string& file, int preset, int bankMSB,
                                                         int bankLSB) {
    // Each value becomes one byte of the unit's call.
    if (preset < 0 || preset > 255 || bankMSB < 0 || bankMSB > 255) {
        // The range has to be checked before the casts below, because a cast to one byte wraps:
        // preset 256 would select program 0. bankLSB is not checked; the callers in this class
        // pass 0 or a remainder of 128.
        VLLogError("Error loading SoundFont " + file + ": preset and type are 0 to 255");
        return std::unexpected(Error::withStatus(kParameterError, "Preset and type are 0 to 255"));
    }
    const auto url = findFileURL(file, "sf2");
    if (!url) {
        VLLogError("Soundfont file not found: " + file);
        return std::unexpected(fileNotFound());
    }
    auto loaded = samplerUnit_->loadSoundBankInstrument(*url, static_cast<std::uint8_t>(preset),
                                                        static_cast<std::uint8_t>(bankMSB),
                                                        static_cast<std::uint8_t>(bankLSB));
    if (!loaded) {
        VLLogError("Error loading SoundFont " + file);
        return loaded;
    }
    samplerUnit_->reset();
    return {};
}

std::expected<void, Error> VLAppleSampler::loadSoundFont(const std::string& file, int preset, int bank) {
    // A negative bank must be stopped first: in C++ -1 % 128 is -1, which would become 255 as a
    // byte.
    if (bank < 0) {
        VLLogError("Error loading SoundFont " + file + ": the bank is negative");
        return std::unexpected(Error::withStatus(kParameterError, "The bank is negative"));
    }
    // Bank 5 gives the melodic MSB with LSB 5, and bank 130 the percussion MSB with LSB 2.
    return loadSoundBank(file, preset, bank < 128 ? kMelodicBank : kPercussionBank, bank % 128);
}

std::expected<void, Error> VLAppleSampler::loadSoundFontType(const std::string& file, int preset, int type) {
    return loadSoundBank(file, preset, type, 0);
}

std::expected<void, Error> VLAppleSampler::loadMelodicSoundFont(const std::string& file, int preset) {
    return loadSoundFontType(file, preset, kMelodicBank);
}

std::expected<void, Error> VLAppleSampler::loadPercussiveSoundFont(const std::string& file, int preset) {
    return loadSoundFontType(file, preset, kPercussionBank);
}

// The amount goes on unscaled. In MIDI a pitch bend has 14 bits, 0 to 16383, with 8192 as the
// centre.
void VLAppleSampler::setPitchbend(std::uint16_t amount, std::uint8_t channel) {
    samplerUnit_->sendPitchBend(amount, channel);
}

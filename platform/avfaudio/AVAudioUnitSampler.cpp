/*
 * Loads sounds into the sampler unit. Each loader checks the file's extension, builds a complete
 * instrument for the current output sample rate, and only then passes it to setInstrument, so an
 * error on the way leaves the playing instrument untouched. Audio files become zones and go
 * through loadZones; SoundFont files go through loadSoundBankInstrument.
 */
#include "platform/avfaudio/AVAudioUnitSampler.hpp"

#include "platform/avfaudio/SoundFontInstrument.hpp"
#include "platform/avfaudio/ZoneInstrument.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr OSStatus kUnsupportedFileType = 0x7479703F; // 'typ?'
// Also the status for an empty list of files or zones.
constexpr OSStatus kInvalidFile = -10871;

// Makes the unit as a SamplerUnit, the type that the node's unit() casts to without a check.
// Returns null when the unit cannot be made.
std::shared_ptr<AUAudioUnit> makeSamplerUnit() {
    platform::SamplerUnit::ensureRegistered();
    auto made = AUAudioUnit::make<platform::SamplerUnit>(platform::SamplerUnit::componentDescription(), 0);
    return made ? *made : nullptr;
}

// Lets extensions be compared without regard to case: "Kick.WAV" gives ".wav".
std::string lowercaseExtension(const std::filesystem::path& url) {
    std::string extension = url.extension().string();
    // The character is taken as unsigned because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

Error unsupportedFormat(const std::filesystem::path& url) {
    return Error::withStatus(kUnsupportedFileType,
                             "unsupported format: the sampler cannot read \"" + url.filename().string() + "\"");
}

// Formats read as zones; the rest of the loaders refuse other formats before touching a file.
bool isAudioFile(const std::string& extension) {
    static const char* const kExtensions[] = {".wav", ".wave", ".aif", ".aiff", ".aifc", ".caf", ".flac"};
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* known) { return extension == known; });
}

} // namespace

AVAudioUnitSampler::AVAudioUnitSampler() : AVAudioUnitMIDIInstrument(makeSamplerUnit()) {}

// All or nothing: zones gather in a local list, and the first file that fails ends the load. With
// three files and a bad second one, the first is read, the third is not, and nothing is swapped
// in.
std::expected<void, Error> AVAudioUnitSampler::loadAudioFiles(const std::vector<std::filesystem::path>& at) {
    if (at.empty()) return std::unexpected(Error::withStatus(kInvalidFile, "No audio files to load"));
    std::vector<platform::SamplerZone> zones;
    zones.reserve(at.size());
    for (const auto& url : at) {
        if (!isAudioFile(lowercaseExtension(url))) return std::unexpected(unsupportedFormat(url));
        auto zone = platform::loadSamplerZone(url);
        if (!zone) return std::unexpected(zone.error());
        zones.push_back(std::move(*zone));
    }
    return loadZones(std::move(zones));
}

std::expected<void, Error> AVAudioUnitSampler::loadZones(std::vector<platform::SamplerZone> zones) {
    if (zones.empty()) return std::unexpected(Error::withStatus(kInvalidFile, "No zones to play"));
    // The zones move into a shared list that is constant from here on. The sample rate is read at
    // this moment, so the instrument is built for the rate in force at load time.
    setInstrument(std::make_unique<platform::ZoneInstrument>(
        std::make_shared<const std::vector<platform::SamplerZone>>(std::move(zones)), outputSampleRate()));
    return {};
}

std::expected<void, Error> AVAudioUnitSampler::loadInstrument(const std::filesystem::path& at) {
    if (isAudioFile(lowercaseExtension(at))) return loadAudioFiles({at});
    if (lowercaseExtension(at) != ".sf2") return std::unexpected(unsupportedFormat(at));
    // A SoundFont loaded without a choice of program gets program 0 of the melodic bank with LSB
    // 0.
    return loadSoundBankInstrument(at, 0, platform::SoundFontInstrument::kMelodicBankMSB, 0);
}

std::expected<void, Error> AVAudioUnitSampler::loadSoundBankInstrument(const std::filesystem::path& at,
                                                                       std::uint8_t program, std::uint8_t bankMSB,
                                                                       std::uint8_t bankLSB) {
    // Checked here as well because callers can reach this method without going through
    // loadInstrument.
    if (lowercaseExtension(at) != ".sf2") return std::unexpected(unsupportedFormat(at));
    auto instrument = platform::SoundFontInstrument::load(at, program, bankMSB, bankLSB, outputSampleRate());
    if (!instrument) return std::unexpected(instrument.error());
    setInstrument(std::move(*instrument));
    return {};
}

// Ownership of the instrument passes to the unit.
void AVAudioUnitSampler::setInstrument(std::unique_ptr<platform::SamplerInstrument> instrument) {
    unit().setInstrument(std::move(instrument));
}

// Replaces the base node's reset, also for calls through a base pointer, because that method is
// virtual. It only leaves a request with the unit.
void AVAudioUnitSampler::reset() { unit().requestReset(); }

/*
 * Turns a PCM format into a settings dictionary and reads single entries back out of such
 * dictionaries. The readers accept more than one stored type and return nothing for a missing key
 * or another type, leaving defaults to the caller.
 */
#include "platform/avfaudio/AVAudioSettings.hpp"

AVAudioSettings audioSettings(const AVAudioFormat& format) {
    AVAudioSettings s;
    s[AVFormatIDKey] = kAudioFormatLinearPCM;
    s[AVSampleRateKey] = format.sampleRate();
    s[AVNumberOfChannelsKey] = static_cast<std::int64_t>(format.channelCount());
    const bool isFloat = format.commonFormat() == AVAudioCommonFormat::pcmFormatFloat32 ||
                         format.commonFormat() == AVAudioCommonFormat::pcmFormatFloat64;
    // Bytes become bits, so a 4-byte sample is written as 32.
    s[AVLinearPCMBitDepthKey] = static_cast<std::int64_t>(format.bytesPerSample() * 8);
    s[AVLinearPCMIsFloatKey] = isFloat;
    s[AVLinearPCMIsBigEndianKey] = false;
    // The key states the opposite of isInterleaved, hence the negation.
    s[AVLinearPCMIsNonInterleaved] = !format.isInterleaved();
    return s;
}

std::optional<double> audioSettingNumber(const AVAudioSettings& settings, const std::string& key) {
    const auto it = settings.find(key);
    if (it == settings.end()) return std::nullopt;
    // Integers above 2^53 may be rounded here. A stored flag is not read as a number.
    if (const auto* i = it->second.integer()) return static_cast<double>(*i);
    if (const auto* r = it->second.real()) return *r;
    return std::nullopt;
}

std::optional<bool> audioSettingFlag(const AVAudioSettings& settings, const std::string& key) {
    const auto it = settings.find(key);
    if (it == settings.end()) return std::nullopt;
    if (const auto* b = it->second.boolean()) return *b;
    if (const auto* i = it->second.integer()) return *i != 0;
    // Any nonzero number counts as true, 0.5 included.
    if (const auto* r = it->second.real()) return *r != 0;
    return std::nullopt;
}

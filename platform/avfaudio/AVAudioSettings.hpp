#pragma once

#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/foundation/PropertyListValue.hpp"

#include <cstdint>
#include <optional>
#include <string>

// The settings dictionary that describes an audio file's format on disk, with the
// platform's key names. Values are numbers or flags; missing keys take defaults.
using AVAudioSettings = PropertyListDictionary;

inline constexpr const char* AVFormatIDKey = "AVFormatIDKey";
inline constexpr const char* AVSampleRateKey = "AVSampleRateKey";
inline constexpr const char* AVNumberOfChannelsKey = "AVNumberOfChannelsKey";
inline constexpr const char* AVLinearPCMBitDepthKey = "AVLinearPCMBitDepthKey";
inline constexpr const char* AVLinearPCMIsFloatKey = "AVLinearPCMIsFloatKey";
inline constexpr const char* AVLinearPCMIsBigEndianKey = "AVLinearPCMIsBigEndianKey";
inline constexpr const char* AVLinearPCMIsNonInterleaved = "AVLinearPCMIsNonInterleaved";
inline constexpr const char* AVEncoderBitRateKey = "AVEncoderBitRateKey";

// Format identifiers (four-character codes).
inline constexpr std::int64_t kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'
inline constexpr std::int64_t kAudioFormatMPEG4AAC = 0x61616320;   // 'aac '
inline constexpr std::int64_t kAudioFormatFLAC = 0x666C6163;       // 'flac'

// The settings of a PCM format: linear PCM with its rate, channel count, bit depth,
// float flag, little-endian and interleaving. Any thread.
AVAudioSettings audioSettings(const AVAudioFormat& format);

// A number of the settings (integer or real), if present. Any thread.
std::optional<double> audioSettingNumber(const AVAudioSettings& settings, const std::string& key);

// A flag of the settings (a flag or a number), if present. Any thread.
std::optional<bool> audioSettingFlag(const AVAudioSettings& settings, const std::string& key);

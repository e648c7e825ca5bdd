/*
 * Defines which PCM formats can exist and derives their memory layout. Both factories end in
 * withCommonFormat, the one place where values are checked before the private constructor runs.
 * The size methods then work from the stored sample type, channel count and interleaving, and give
 * 0 bytes for the empty format.
 */
#include "platform/avfaudio/AVAudioFormat.hpp"

#include "platform/foundation/FloatText.hpp"

#include <cmath>
#include <ostream>

const char* commonFormatName(AVAudioCommonFormat format) noexcept {
    switch (format) {
    case AVAudioCommonFormat::pcmFormatFloat32: return "Float32";
    case AVAudioCommonFormat::pcmFormatFloat64: return "Float64";
    case AVAudioCommonFormat::pcmFormatInt16: return "Int16";
    case AVAudioCommonFormat::pcmFormatInt32: return "Int32";
    case AVAudioCommonFormat::otherFormat: break;
    }
    // Reached for otherFormat and for values outside the enumeration.
    return "Other";
}

std::optional<AVAudioFormat> AVAudioFormat::standardFormat(double sampleRate, AVAudioChannelCount channels) {
    return withCommonFormat(AVAudioCommonFormat::pcmFormatFloat32, sampleRate, channels, false);
}

std::optional<AVAudioFormat> AVAudioFormat::withCommonFormat(AVAudioCommonFormat format, double sampleRate,
                                                             AVAudioChannelCount channels, bool interleaved) {
    if (format == AVAudioCommonFormat::otherFormat) return std::nullopt;
    // isfinite is needed as well, because NaN would pass the <= 0 test.
    if (!std::isfinite(sampleRate) || sampleRate <= 0) return std::nullopt;
    if (channels == 0 || channels > kMaxChannelCount) return std::nullopt;
    return AVAudioFormat(sampleRate, channels, format, interleaved);
}

bool AVAudioFormat::isStandard() const noexcept {
    return commonFormat_ == AVAudioCommonFormat::pcmFormatFloat32 && !interleaved_;
}

std::uint32_t AVAudioFormat::bytesPerSample() const noexcept {
    switch (commonFormat_) {
    case AVAudioCommonFormat::pcmFormatFloat32: return 4;
    case AVAudioCommonFormat::pcmFormatFloat64: return 8;
    case AVAudioCommonFormat::pcmFormatInt16: return 2;
    case AVAudioCommonFormat::pcmFormatInt32: return 4;
    case AVAudioCommonFormat::otherFormat: break;
    }
    return 0;
}

std::uint32_t AVAudioFormat::bytesPerFrame() const noexcept {
    // Multiplied by bufferCount() this gives the same total for either layout: stereo Int16 is 4
    // bytes in one buffer, or 2 bytes in each of two.
    return interleaved_ ? bytesPerSample() * channelCount_ : bytesPerSample();
}

std::uint32_t AVAudioFormat::bufferCount() const noexcept { return interleaved_ ? 1 : channelCount_; }

std::string AVAudioFormat::description() const {
    std::string rate = platform::describeDouble(sampleRate_);
    // Drops a trailing ".0", so "44100.0" prints as "44100" while "44100.5" stays whole.
    if (rate.size() > 2 && rate.ends_with(".0")) rate.resize(rate.size() - 2);
    return "<AVAudioFormat: " + std::to_string(channelCount_) + " ch, " + rate + " Hz, " +
           commonFormatName(commonFormat_) + (interleaved_ ? ", interleaved>" : ", deinterleaved>");
}

std::ostream& operator<<(std::ostream& stream, const AVAudioFormat& value) { return stream << value.description(); }

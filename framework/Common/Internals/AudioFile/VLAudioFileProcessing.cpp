/*
 * Derives new audio files from existing ones: level-scaled, reversed, cut or joined. Each
 * operation takes the samples as float channels or PCM buffers, works on them in memory and writes
 * a separate file, so the source file's samples are not altered. Nearly every successful path ends
 * in reopened, which swaps the writer for a reader of the same file. Failures travel back as the
 * unexpected side of the result, and appendedBy relies on extracted when it needs a plain copy in
 * the framework's format.
 */
#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"

#include "framework/Common/Internals/VLUUIDString.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/FFmpegSupport.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace {

// The smallest positive normal float, about 1.2e-38, not the most negative one. A level is
// compared with it exactly, so it works as a marker and not as a threshold.
constexpr float kSilentLevel = std::numeric_limits<float>::min();

// Reopens a file that was just written, as the result of a processing operation.
VLAudioFile::Result reopened(VLAudioFile::Result written) {
    // A failed write passes through untouched, so callers can wrap a write call without checking
    // it first.
    if (!written) return written;
    // Taken as a copy before the file is closed, since it is needed afterwards to open the file
    // again.
    const auto url = (*written)->url();
    (*written)->close();
    return VLAudioFile::forReading(url);
}

// Returns a copy, so callers may change samples in place without touching the data the file holds.
// Absent data becomes one channel without samples, which keeps the loops over channels valid.
VLAudioFile::Channels channelsOf(const std::optional<VLAudioFile::Channels>& data) {
    return data ? *data : VLAudioFile::Channels(1);
}

Error appendMismatchError() {
    const std::string text = "Couldn't match source file format with appended file format";
    return Error::withDescription("VLAudioFile ASync Process Unknown Error", 0, text, text);
}

}  // namespace

// Scales every sample by one gain so that the level moves from the measured maximum to
// newMaxLevel, both in decibels. An empty file and a silent one are still written out, unscaled.
VLAudioFile::Result VLAudioFile::normalized(BaseDirectory base, const std::string& name, float newMaxLevel) {
    const float level = maxLevel();
    if (pcmBufferIsIncomplete()) return std::unexpected(audioFileError());
    if (samplesCount() == 0) {
        VLLog("WARNING VLAudioFile: cannot normalize an empty file");
        return reopened(writeIn(base, name, audioSettings(VLSettings::audioFormat())));
    }
    if (level == kSilentLevel) {
        // Nothing to scale by: the result is an unchanged copy.
        VLLog("WARNING VLAudioFile: cannot normalize a silent file");
        return reopened(createFileFromFloats(channelsOf(floatChannelData()), base, name));
    }
    // Decibels become amplitude ratios through 10^(dB/20), so only the difference of the two
    // levels counts. From -12 to -6 the gain is 0.501 / 0.251, about 2.0.
    const auto gain = static_cast<float>(std::pow(10.0, newMaxLevel / 20.0) / std::pow(10.0, level / 20.0));
    Channels scaled = channelsOf(floatChannelData());
    for (auto& channel : scaled)
        for (float& sample : channel) sample *= gain;
    return reopened(createFileFromFloats(scaled, base, name));
}

VLAudioFile::Result VLAudioFile::reversed(BaseDirectory base, const std::string& name) {
    // With nothing to reverse, a new file is created in the framework's format and reopened
    // without asking for samples.
    if (samplesCount() == 0) return reopened(writeIn(base, name, audioSettings(VLSettings::audioFormat())));
    Channels data = channelsOf(floatChannelData());
    // Checked after floatChannelData() has been called, so a read that fell short ends in an error
    // and not in a reversed fragment.
    if (pcmBufferIsIncomplete()) return std::unexpected(audioFileError());
    for (auto& channel : data) std::ranges::reverse(channel);
    return reopened(createFileFromFloats(data, base, name));
}

// Cuts the half-open range from fromSample up to, but not including, toSample. A toSample of 0
// means the end of the file, and one past the end is pulled back to it. With 1000 samples, (200,
// 0) and (200, 5000) both give the 800 samples 200 to 999.
VLAudioFile::Result VLAudioFile::extracted(std::int64_t fromSample, std::int64_t toSample, BaseDirectory base,
                                           const std::string& name) {
    if (fromSample < 0 || toSample < 0) {
        VLLog("ERROR VLAudioFile: cannot extract, from and to must not be negative");
        return std::unexpected(audioFileError());
    }
    const std::int64_t count = samplesCount();
    const std::int64_t first = fromSample;
    const std::int64_t end = toSample == 0 ? count : std::min(toSample, count);
    // Also refuses an empty file, because both bounds are then 0.
    if (first >= end) {
        VLLog("ERROR VLAudioFile: cannot extract, from must be less than to");
        return std::unexpected(audioFileError());
    }
    const auto& data = floatChannelData();
    // The range must lie in the samples actually read.
    if (pcmBufferIsIncomplete() || !data || data->empty()) return std::unexpected(audioFileError());
    Channels part;
    for (const auto& channel : *data) {
        // Must come before the iterators are formed: a channel shorter than end would put them out
        // of range. Nothing has been written yet at this point.
        if (static_cast<std::int64_t>(channel.size()) < end) return std::unexpected(audioFileError());
        part.emplace_back(channel.begin() + first, channel.begin() + end);
    }
    return reopened(createFileFromFloats(part, base, name));
}

// Joins two files by writing their buffers one after the other into a new file. When the file
// formats differ, the source is converted first, and the appended file only if the formats still
// disagree.
VLAudioFile::Result VLAudioFile::appendedBy(const std::shared_ptr<VLAudioFile>& file, BaseDirectory base,
                                            const std::string& name) {
    if (!file) return std::unexpected(audioFileError());
    auto sourceBuffer = pcmBuffer();
    auto appendedBuffer = file->pcmBuffer();
    if (pcmBufferIsIncomplete() || file->pcmBufferIsIncomplete() || !sourceBuffer || !appendedBuffer)
        return std::unexpected(audioFileError());

    // A copy of a file in the framework's format in the temporary folder; a file at another
    // sample rate is resampled to the framework's rate, never relabelled.
    auto convert = [](VLAudioFile& from) -> Result {
        const auto& data = from.floatChannelData();
        if (!data || data->empty() || from.pcmBufferIsIncomplete()) return std::unexpected(audioFileError());
        const double target = VLSettings::audioFormat().sampleRate();
        // Bounds of 0 and 0 select the whole file, so this is a full copy written with the
        // framework's settings.
        if (from.sampleRate() == target) return from.extracted(0, 0, BaseDirectory::temp, VLNewUUIDString());
        // The resampler takes whole-number rates, hence the rounding. The fresh UUID used as a
        // name keeps temporary copies from overwriting each other.
        auto resampled = platform::ffmpeg::resample(*data, static_cast<int>(std::lround(from.sampleRate())),
                                                    static_cast<int>(std::lround(target)));
        if (!resampled || resampled->empty() || (*resampled)[0].empty())
            return std::unexpected(audioFileError());
        return reopened(createFileFromFloats(*resampled, BaseDirectory::temp, VLNewUUIDString()));
    };

    if (!(fileFormat() == file->fileFormat())) {
        VLLog("WARNING VLAudioFile.append: appended file should be of same format as source file");
        VLLog("WARNING VLAudioFile.append: trying to fix by converting files...");
        auto convertedSource = convert(*this);
        if (!convertedSource) {
            VLLog("ERROR VLAudioFile: Cannot convert sourceFile to .CAF");
            return convertedSource;
        }
        // Only the local buffer is replaced; this object keeps its own file and samples.
        sourceBuffer = (*convertedSource)->pcmBuffer();
        VLLog("VLAudioFile.append: source file has been successfully converted");
        // An appended file already in the framework's format matches the converted source and is
        // used as it is.
        if (!((*convertedSource)->fileFormat() == file->fileFormat())) {
            auto convertedAppended = convert(*file);
            if (!convertedAppended) {
                VLLog("ERROR VLAudioFile.append: cannot set append file format match source file format");
                return convertedAppended;
            }
            appendedBuffer = (*convertedAppended)->pcmBuffer();
            VLLog("VLAudioFile.append: appended file has been successfully converted");
        }
        if (!sourceBuffer || !appendedBuffer) return std::unexpected(audioFileError());
    }
    // Compares the in-memory formats of the buffers, whereas the test above compares file formats.
    // Both buffers go through the same writer, so they must agree here whether or not a conversion
    // took place.
    if (!(appendedBuffer->format() == sourceBuffer->format())) {
        VLLog("ERROR VLAudioFile.append: Couldn't match source file format with appended file format");
        return std::unexpected(appendMismatchError());
    }
    // Created only after all checks on the inputs, so a refusal above leaves no output file under
    // this name.
    auto output = writeIn(base, name, audioSettings(VLSettings::audioFormat()));
    if (!output) return output;
    // The list order is the order in the result: source first, then the appended samples.
    for (const auto& buffer : {sourceBuffer, appendedBuffer}) {
        if (auto ok = (*output)->writeFromBuffer(*buffer); !ok) {
            VLLog("ERROR VLAudioFile: cannot writeFromBuffer Error: " + ok.error().description());
            return std::unexpected(ok.error());
        }
    }
    return reopened(std::move(output));
}

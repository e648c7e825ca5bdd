/*
 * Answers questions about an open audio file and computes views of its content on demand. The
 * plain facts are read afresh from the platform's file format, length and path at each call. The
 * views build on one another: pcmBuffer reads the file, and floatChannelData and maxLevel work
 * from that buffer, each keeping its own result in a member. Replacing one kept result through its
 * setter leaves the others as they are.
 */
#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"

#include "framework/Common/Internals/AudioFile/VLPCMBuffer.hpp"
#include "framework/Common/Internals/VLLog.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

std::int64_t VLAudioFile::samplesCount() const { return length(); }
double VLAudioFile::sampleRate() const { return fileFormat().sampleRate(); }
AVAudioChannelCount VLAudioFile::channelCount() const { return fileFormat().channelCount(); }
// 66150 frames at 44100 Hz give 1.5 seconds, whatever the channel count.
double VLAudioFile::duration() const { return static_cast<double>(samplesCount()) / sampleRate(); }
bool VLAudioFile::interleaved() const { return fileFormat().isInterleaved(); }
bool VLAudioFile::standard() const { return fileFormat().isStandard(); }
std::string VLAudioFile::commonFormatString() const { return commonFormatName(fileFormat().commonFormat()); }
std::filesystem::path VLAudioFile::directoryPath() const { return url().parent_path(); }
std::string VLAudioFile::fileNamePlusExtension() const { return url().filename().string(); }
std::string VLAudioFile::fileName() const { return url().stem().string(); }

std::string VLAudioFile::fileExt() const {
    std::string e = url().extension().string();
    // extension() includes the dot, so .WAV becomes WAV with its case kept. substr(1) on an empty
    // text would throw, hence the test.
    return e.empty() ? e : e.substr(1);
}

std::string VLAudioFile::description() const { return platformDescription() + "\n" + fileFormat().description(); }

std::optional<std::string> VLAudioFile::mimeType() const {
    std::string e = fileExt();
    // The name alone decides, not the content. An extension that is not listed, or none at all,
    // gives no type.
    std::ranges::transform(e, e.begin(), [](unsigned char c) { return std::tolower(c); });
    if (e == "wav") return "audio/wav";
    if (e == "caf") return "audio/x-caf";
    if (e == "aif" || e == "aiff" || e == "aifc") return "audio/aiff";
    if (e == "m4r") return "audio/x-m4r";
    if (e == "m4a") return "audio/x-m4a";
    if (e == "mp4") return "audio/mp4";
    if (e == "m2a" || e == "mp2") return "audio/mpeg";
    if (e == "aac") return "audio/aac";
    if (e == "mp3") return "audio/mpeg3";
    return std::nullopt;
}

std::string VLAudioFile::commonFormatName(AVAudioCommonFormat format) {
    switch (format) {
        case AVAudioCommonFormat::otherFormat: return "OtherFormat";
        case AVAudioCommonFormat::pcmFormatFloat32: return "PCMFormatFloat32";
        case AVAudioCommonFormat::pcmFormatFloat64: return "PCMFormatFloat64";
        case AVAudioCommonFormat::pcmFormatInt16: return "PCMFormatInt16";
        case AVAudioCommonFormat::pcmFormatInt32: return "PCMFormatInt32";
    }
    return "Unknown Type";
}

std::shared_ptr<AVURLAsset> VLAudioFile::avAsset() {
    if (!internalAVAsset_) internalAVAsset_ = std::make_shared<AVURLAsset>(std::filesystem::path(url().string()));
    return internalAVAsset_;
}

void VLAudioFile::setCurrentExportSession(std::shared_ptr<AVAssetExportSession> session) {
    currentExportSession_ = std::move(session);
}

std::shared_ptr<AVAudioPCMBuffer> VLAudioFile::pcmBuffer() {
    if (pcmBuffer_) return pcmBuffer_;
    // The lower bound of 1 gives an empty file a buffer of one frame instead of a zero capacity.
    // 5,000,000,000 frames are cut to 4,294,967,295, and the comparison after the read then marks
    // the buffer as incomplete.
    const std::int64_t frames = length();
    // A file longer than a 32-bit frame count cannot be held in one buffer; it reads as
    // much as fits and counts as incomplete.
    const auto capacity = static_cast<AVAudioFrameCount>(
        std::clamp<std::int64_t>(frames, 1, std::numeric_limits<AVAudioFrameCount>::max()));
    auto buffer = AVAudioPCMBuffer::create(processingFormat(), capacity);
    if (!buffer) {
        VLLogTo(VLLogCategory::fileHandling(), OSLogType::error,
                "Cannot readIntBuffer the processing format cannot be held in a buffer");
        // No buffer is kept on this path, so a later call tries again.
        pcmBufferIncomplete_ = frames > 0;
        return nullptr;
    }
    if (auto ok = readIntoBuffer(*buffer); !ok) {
        VLLogTo(VLLogCategory::fileHandling(), OSLogType::error, "Cannot readIntBuffer " + ok.error().localizedDescription());
    }
    // Judged by the frames delivered and not by the read's error, so a read that ends short
    // without an error is noticed as well.
    pcmBufferIncomplete_ = static_cast<std::int64_t>(buffer->frameLength()) < frames;
    pcmBuffer_ = buffer;
    return pcmBuffer_;
}

void VLAudioFile::setPcmBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer) { pcmBuffer_ = std::move(buffer); }

const std::optional<VLAudioFile::Channels>& VLAudioFile::floatChannelData() {
    // Two levels of optional: the outer tells whether the view has been computed, the inner
    // whether there are float samples.
    if (floatChannelData_) return *floatChannelData_;
    auto buffer = pcmBuffer();
    if (!buffer || buffer->format().commonFormat() != AVAudioCommonFormat::pcmFormatFloat32) {
        // emplace fills the outer optional with an empty inner one. Assigning nullopt would clear
        // the outer instead, and the work would be repeated at each call.
        floatChannelData_.emplace(std::nullopt);
        return *floatChannelData_;
    }
    const AVAudioChannelCount channels = buffer->format().channelCount();
    const AVAudioFrameCount frames = buffer->frameLength();
    // Successive frames of a channel lie stride samples apart, so with a stride of 2 frame 3 is
    // read at index 6. The copy holds one contiguous array per channel.
    const std::uint32_t stride = buffer->stride();
    Channels data(channels, std::vector<float>(frames));
    for (AVAudioChannelCount c = 0; c < channels; ++c)
        for (AVAudioFrameCount j = 0; j < frames; ++j) data[c][j] = buffer->floatChannelData()[c][j * stride];
    floatChannelData_.emplace(std::move(data));
    return *floatChannelData_;
}

void VLAudioFile::setFloatChannelData(std::optional<Channels> data) { floatChannelData_.emplace(std::move(data)); }

float VLAudioFile::maxLevel() {
    if (maxLevel_) return *maxLevel_;
    auto buffer = pcmBuffer();
    // Stands in for log10(0), which would be minus infinity; it is also the result when there is
    // no buffer.
    constexpr float kSilent = std::numeric_limits<float>::min();
    float level = kSilent;
    if (samplesCount() > 0 && channelCount() > 0 && buffer) {
        float peak = 0;
        const AVAudioChannelCount planes = std::min(channelCount(), buffer->format().channelCount());
        for (AVAudioChannelCount c = 0; c < planes; ++c)
            for (AVAudioFrameCount j = 0; j < buffer->frameLength(); ++j)
                peak = std::max(peak, std::fabs(buffer->floatChannelData()[c][j]));
        // A peak of 1.0 gives 0 dB and 0.5 about -6.02 dB; peaks above 1.0 give positive levels.
        if (peak > 0) level = 20.0f * std::log10(peak);
    }
    maxLevel_ = level;
    return level;
}

void VLAudioFile::setMaxLevel(float level) { maxLevel_ = level; }

double VLAudioFile::findPeak(const AVAudioPCMBuffer& pcmBuffer) { return VLPCMBuffer::peakTime(pcmBuffer); }

/*
 * Loads a whole audio file into one malloc'd block of mono floats, leaving mixing and rate
 * conversion to ExtAudioFile. The file's own format is read first, for the channel check and the
 * length estimate; then a client format is set, and from there on reads deliver converted samples.
 * The block is sized from the estimated length before a loop fills it in pieces. Any failure
 * returns no table, and the owning objects release the file and the block.
 */
#include "framework/Common/Internals/AudioFile/VLMonoTableReader.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/audiotoolbox/ExtAudioFile.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Closes the file on every way out.
struct OpenFile {
    ExtAudioFileRef ref = nullptr;
    ~OpenFile() {
        // The handle stays null when opening failed, and then there is nothing to dispose of.
        if (ref) ExtAudioFileDispose(ref);
    }
};

}  // namespace

std::optional<VLMonoTable> VLReadMonoTable(const std::filesystem::path& url, double sampleRate, double maximumSeconds,
                                           std::string_view function) {
    // The entry carries the caller's function name, but the line number is that of this lambda for
    // every message.
    const auto log = [&](const std::string& message) {
        VLLogWrite(__FILE__, function, __LINE__, VLLogCategory::general(), OSLogType::info, message);
    };
    OpenFile file;
    if (OSStatus status = ExtAudioFileOpenURL(url, &file.ref); status != noErr) {
        log("ExtAudioFileOpenURL FAILED, Error = " + std::to_string(status));
        return std::nullopt;
    }
    if (!file.ref) return std::nullopt;
    AudioStreamBasicDescription format;
    std::uint32_t size = sizeof format;
    if (OSStatus status = ExtAudioFileGetProperty(file.ref, kExtAudioFileProperty_FileDataFormat, &size, &format);
        status != noErr) {
        log("ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat) FAILED, Error = " + std::to_string(status));
        return std::nullopt;
    }
    if (format.mChannelsPerFrame > 2) {
        log("Unsupported Format, channel count is greater than stereo");
        return std::nullopt;
    }
    // The fields must agree with each other: 32 bits in one channel make 4 bytes per frame, and
    // linear PCM has one frame per packet.
    AudioStreamBasicDescription client;
    client.mSampleRate = sampleRate;
    client.mFormatID = kAudioFormatLinearPCMID;
    client.mFormatFlags = kAudioFormatFlagIsFloat;
    client.mBytesPerPacket = 4;
    client.mFramesPerPacket = 1;
    client.mBytesPerFrame = 4;
    client.mChannelsPerFrame = 1;
    client.mBitsPerChannel = 32;
    if (OSStatus status = ExtAudioFileSetProperty(file.ref, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client);
        status != noErr) {
        log("ExtAudioFileSetProperty(kExtAudioFileProperty_ClientDataFormat) FAILED, Error = " + std::to_string(status));
        return std::nullopt;
    }
    std::int64_t fileFrames = 0;
    // Set again because size is both input and output of the property call and last described a
    // different type.
    size = sizeof fileFrames;
    if (OSStatus status = ExtAudioFileGetProperty(file.ref, kExtAudioFileProperty_FileLengthFrames, &size, &fileFrames);
        status != noErr) {
        log("ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = " + std::to_string(status));
        return std::nullopt;
    }
    // The length at the client's rate, with room for the converter's rounding.
    const double converted = std::ceil(static_cast<double>(fileFrames) * sampleRate / format.mSampleRate) + 16.0;
    // The second bound keeps the length plus its 16 spare frames within 32 bits, the width of the
    // table's frame count.
    const double limit = std::min(std::floor(maximumSeconds * sampleRate), 4294967295.0 - 16.0);
    // The spare frames are taken off again so that a file of exactly the maximum length passes.
    // For 10 seconds at 48000 the limit is 480000: 441000 frames at 44100 convert to 480000 and
    // pass, one more frame rounds up to 480002 and is refused. The negated form also refuses a NaN
    // length.
    if (!(converted - 16.0 <= limit)) {
        log("Unsupported length, the file is longer than " + std::to_string(static_cast<long long>(maximumSeconds)) +
            " seconds");
        return std::nullopt;
    }
    const auto capacity = static_cast<std::int64_t>(std::max(converted, 1.0));
    VLMonoTable table;
    table.samples.reset(static_cast<float*>(std::malloc(static_cast<std::size_t>(capacity) * sizeof(float))));
    if (!table.samples) {
        log("Error = " + std::to_string(kAudio_ParamError));
        return std::nullopt;
    }
    std::int64_t read = 0;
    while (read < capacity) {
        AudioBufferList list;
        list.mNumberBuffers = 1;
        list.mBuffers[0].mNumberChannels = 1;
        // Pieces of at most 1048576 frames keep the byte size, four times the count, within its
        // 32-bit field.
        const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(capacity - read, 1 << 20));
        list.mBuffers[0].mDataByteSize = want * 4;
        list.mBuffers[0].mData = table.samples.get() + read;
        // Goes in as the number of frames wanted and comes back as the number delivered, which may
        // be smaller.
        std::uint32_t frames = want;
        if (OSStatus status = ExtAudioFileRead(file.ref, &frames, &list); status != noErr) {
            log("Error = " + std::to_string(status));
            return std::nullopt;
        }
        // Zero frames without an error marks the end of the file, the usual way out because the
        // block has spare room.
        if (frames == 0) break;
        read += frames;
    }
    // May be less than the allocated size; the floats beyond it are uninitialised. A file without
    // frames gives a table with a count of 0, not a failure.
    table.frames = static_cast<std::uint32_t>(read);
    return table;
}

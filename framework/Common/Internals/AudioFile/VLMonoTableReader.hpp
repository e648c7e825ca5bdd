#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

// Reads a mono or stereo audio file whole as one channel of 32-bit floats at a chosen
// rate (stereo as (L + R) / 2), the buffer a table takes over: the reading step of the
// nodes that hand a kernel a sample table.
//
// Sizes are 64-bit: the buffer is sized for the length after rate conversion, no read asks
// for more than it holds, and a file longer than `maximumSeconds` at the chosen rate is
// refused. The file is closed on every path. Each failure is logged through `VLLog`, naming
// `function`, with the platform's messages: "ExtAudioFileOpenURL FAILED, Error = ",
// "ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat) FAILED, Error = ",
// "Unsupported Format, channel count is greater than stereo",
// "ExtAudioFileSetProperty(kExtAudioFileProperty_ClientDataFormat) FAILED, Error = ",
// "ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = ",
// "Error = " (the read), each followed by the status in decimal, and
// "Unsupported length, the file is longer than N seconds". Control thread.
struct VLMonoTable {
    struct FreeBuffer {
        void operator()(float* buffer) const noexcept { std::free(buffer); }
    };
    std::unique_ptr<float, FreeBuffer> samples;  // from malloc: a table may take it over
    std::uint32_t frames = 0;                     // frames read

    // Hands the buffer over (the receiver frees it).
    float* release() noexcept { return samples.release(); }
};

std::optional<VLMonoTable> VLReadMonoTable(const std::filesystem::path& url, double sampleRate, double maximumSeconds,
                                           std::string_view function);

#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

// A sound file on disk read and written through libsndfile: WAV, AIFF, AIFC, CAF and FLAC.
//
// Samples are exchanged as interleaved 32-bit floats. Integer encodings convert with a
// symmetric scale of 2^(bits-1), so an integer sample k of b bits reads as k / 2^(b-1)
// and writes back as k: integer round trips are exact. Writing clips to the encoding's
// range. One object is used by one thread at a time.
class SoundFile {
public:
    enum class Container { wav, aiff, aifc, caf, flac };
    enum class Encoding { unsigned8, signed8, int16, int24, int32, float32, float64, other };

    struct Description {
        Container container = Container::caf;
        Encoding encoding = Encoding::float32;
        double sampleRate = 44100;
        std::uint32_t channelCount = 2;
        bool bigEndian = false;  // meaningful for AIFF/AIFC and CAF integer data
    };

    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Opens an existing file for reading; the error text is the library's. Any thread.
    static std::expected<std::unique_ptr<SoundFile>, std::string> openForReading(
        const std::filesystem::path& path);

    // Creates (or replaces) a file for writing. Any thread.
    static std::expected<std::unique_ptr<SoundFile>, std::string> create(
        const std::filesystem::path& path, const Description& description);

    // The container a file extension stands for (case-insensitive), if any. Any thread.
    static std::expected<Container, std::string> containerForExtension(const std::string& extension);

    // Whether the container can hold the encoding. Any thread.
    static bool supports(Container container, Encoding encoding);

    const Description& description() const noexcept { return description_; }
    bool isWritable() const noexcept { return writable_; }

    // Frames in the file (grows while writing). Calling thread.
    std::int64_t length() const noexcept { return length_; }

    // Current read or write frame. Calling thread.
    std::int64_t framePosition() const noexcept { return position_; }

    // Moves the read or write position; fails outside 0...length. Calling thread.
    std::expected<void, std::string> seek(std::int64_t frame);

    // Float samples beyond this magnitude (120 dB over full scale), and those that are not
    // finite, are damage rather than sound: reading gives 0 in their place, with a logged line.
    // Files written at the 16-bit integer scale (up to 32768) still read as they are.
    static constexpr float kLargestFloatSample = 1.0e6f;

    // Reads up to `frames` interleaved frames; returns the count read (0 at the end). Calling thread.
    std::expected<std::int64_t, std::string> readInterleaved(float* samples, std::int64_t frames);

    // Writes `frames` interleaved frames at the position. Calling thread.
    std::expected<void, std::string> writeInterleaved(const float* samples, std::int64_t frames);

    // Writes the header and closes; later calls fail. Calling thread.
    std::expected<void, std::string> close();

private:
    SoundFile() = default;
    struct Handle;
    std::unique_ptr<Handle> handle_;
    Description description_;
    bool writable_ = false;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
    bool integerScaled_ = false;
    std::filesystem::path path_; // of a file opened for reading
};

}  // namespace platform

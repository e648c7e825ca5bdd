#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// The raw wave files the STK instruments read: headerless mono 16-bit signed samples, most
// significant byte first. The two FM instruments read "sinewave.raw" and "fwavblnk.raw", made
// from their formulas; the mandolin reads "mand1.raw" to "mand12.raw" and "mandpluk.raw",
// embedded at build time.
//
// One directory per process holds them: "rawwaves" in the program's own temporary folder,
// made and filled once, on first use, and removed when the program exits. Control thread.

// One file of a set: its name and bytes.
struct VLRawWaveFile {
    const char* name;
    std::span<const std::uint8_t> bytes;
};

// The mandolin's thirteen files (twelve of 2048 bytes, "mandpluk.raw" of 8900). Any thread.
std::span<const VLRawWaveFile> VLMandolinRawWaves();

namespace VLRawWaves {

enum class Set { frequencyModulation, mandolin };

// "sinewave.raw": 1024 samples of one sine period, 32767 sin(2 pi i / 1024) truncated.
std::vector<std::uint8_t> sineWave();
// "fwavblnk.raw": 256 samples, 32767 |sin(pi i / 64)| truncated for i below 128, then 0.
std::vector<std::uint8_t> halfWaveBlank();

// A directory that is removed, with what it holds, when the object goes. Control thread.
class Directory {
public:
    // Makes `path` (with its parents); a failure is logged as "Failed to create temporary
    // directory at path <path> with error <error>" and leaves `made()` false.
    explicit Directory(std::filesystem::path path);
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    bool made() const noexcept { return made_; }
    // Writes the set's files that are missing, each through a temporary file renamed into
    // place; false when one cannot be written.
    bool write(Set set) const;

private:
    std::filesystem::path path_;
    bool made_ = false;
};

// The process's directory, holding `set`'s files; STK's raw wave path points at it and STK's
// sample rate is `sampleRate` on return (both process-wide), and STK writes no warnings.
void prepare(Set set, double sampleRate);

// Sets STK's process-wide sample rate and silences its warnings (no raw waves).
void prepareRate(double sampleRate);

// Seeds the C library's random source, which STK's noise reads, with 1: STK seeds it with the
// clock whenever it makes a noise source, so an instrument made and then seeded renders the same
// samples every time. Control thread.
void seedNoise();

// The process's directory (made on first call).
const Directory& processDirectory();

} // namespace VLRawWaves

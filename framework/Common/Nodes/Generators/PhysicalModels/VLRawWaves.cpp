/*
 * Puts the sample files that STK's instruments load on disk and sets STK's process-wide state.
 * `prepare` ties it together: under a lock it gets the one process directory, has it write the
 * wanted set, then points STK at that path and sets the rate. An instrument that reads these files
 * must therefore be made after it. The two FM waves are computed here, the mandolin's bytes come
 * embedded.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

#include "platform/foundation/FileDirectories.hpp"
#include "framework/Common/Internals/VLLog.hpp"

#include <stk/Stk.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <numbers>
#include <system_error>

namespace {

void appendSample(std::vector<std::uint8_t>& bytes, double value) {
    // The value must fit 16 bits, as an out-of-range conversion is undefined; both callers peak at
    // 32767.
    const auto sample = static_cast<std::int16_t>(value); // truncated toward zero
    // The unsigned copy keeps the two's complement bits, so the shift gives the high byte of
    // negative samples too: -2 becomes 0xFFFE, stored as FF FE.
    const auto bits = static_cast<std::uint16_t>(sample);
    bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
    bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
}

bool writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // The temporary file sits beside its target, so the rename stays within one directory and a
    // half-written file never carries the final name.
    std::filesystem::path temporary = path;
    temporary += ".partial";
    {
        // The inner scope closes the stream before the rename below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
    return !error;
}

} // namespace

namespace VLRawWaves {

std::vector<std::uint8_t> sineWave() {
    std::vector<std::uint8_t> bytes;
    // For example, i = 256 gives 32767 and i = 768 gives -32767; the result is 2048 bytes.
    for (int i = 0; i < 1024; ++i) appendSample(bytes, 32767.0 * std::sin(2.0 * std::numbers::pi * i / 1024.0));
    return bytes;
}

std::vector<std::uint8_t> halfWaveBlank() {
    std::vector<std::uint8_t> bytes;
    // Two positive humps peaking at i = 32 and i = 96, then 128 zeros: 512 bytes.
    for (int i = 0; i < 256; ++i)
        appendSample(bytes, i < 128 ? 32767.0 * std::fabs(std::sin(std::numbers::pi * i / 64.0)) : 0.0);
    return bytes;
}

Directory::Directory(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code error;
    std::filesystem::create_directories(path_, error);
    // An existing directory also counts as made; the check is for a path that is something else,
    // such as a plain file.
    made_ = !error && std::filesystem::is_directory(path_, error);
    if (!made_) {
        // `is_directory` can answer false without an error, and the log line needs a reason.
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
        os_log_message(VLLogCategory::general(), OSLogType::error,
                       "Failed to create temporary directory at path file://" + path_.string() +
                           "/ with error " + error.message());
    }
}

Directory::~Directory() {
    if (!made_) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

bool Directory::write(Set set) const {
    if (!made_) return false;
    std::error_code error;
    if (set == Set::frequencyModulation) {
        if (std::filesystem::exists(path_ / "sinewave.raw", error)) return true;
        return writeFile(path_ / "sinewave.raw", sineWave()) && writeFile(path_ / "fwavblnk.raw", halfWaveBlank());
    }
    if (std::filesystem::exists(path_ / "mand1.raw", error)) return true;
    for (const VLRawWaveFile& file : VLMandolinRawWaves())
        if (!writeFile(path_ / file.name, file.bytes)) return false;
    return true;
}

const Directory& processDirectory() {
    // Built by the first caller and destroyed at normal program exit, which removes the folder.
    static const Directory directory(std::filesystem::path(platform::temporaryDirectory()) / "rawwaves");
    return directory;
}

void seedNoise() { std::srand(1); }

void prepareRate(double sampleRate) {
    stk::Stk::showWarnings(false);
    stk::Stk::setSampleRate(sampleRate);
}

void prepare(Set set, double sampleRate) {
    // Shared by all callers, so the file writes and STK's global settings of two calls cannot
    // interleave.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const Directory& directory = processDirectory();
    (void)directory.write(set);
    stk::Stk::setRawwavePath(directory.path().string() + "/");
    prepareRate(sampleRate);
}

} // namespace VLRawWaves

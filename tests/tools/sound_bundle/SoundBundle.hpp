#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the content tests read from the sound bundle the build generated.
namespace bundletest {

// The bundle folder in the build tree (VELORA_BINARY_DIR/assets/Kestro_Assets).
std::filesystem::path generatedBundle();

// Points VELORA_RESOURCE_DIR at the build tree's assets folder.
void useGeneratedBundle();

// One region of an SFZ file as written: the keys of its group line, and the velocities,
// loop and sample of its own line.
struct Region {
    int lowKey = -1;
    int highKey = -1;
    int rootKey = -1;
    int lowVelocity = -1;
    int highVelocity = -1;
    std::string loopMode;
    std::optional<double> loopStart;
    std::optional<double> loopEnd;
    std::string samplePath;          // as written, with any backslashes
    std::filesystem::path sampleFile;  // beside the SFZ file, backslashes read as "/"
};

// The regions of an SFZ file in the layout the bundle keeps: "//" comments, "<group>" lines
// with key opcodes only, "<region>" lines with velocity and loop opcodes and "sample=" last.
// Records a test failure for any other line or opcode.
std::vector<Region> readRegions(const std::filesystem::path& sfz);

// A PCM file's format and its frames as interleaved integers at the file's own bit depth.
struct Pcm {
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    std::int64_t frames = 0;
    std::vector<std::int32_t> samples;
    std::optional<int> rootKey;  // instrument chunk
    std::vector<std::pair<std::int64_t, std::int64_t>> loops;  // instrument chunk: first and last frame
};

// Reads a ".wav" file with libsndfile; none when it cannot.
std::optional<Pcm> readWav(const std::filesystem::path& file);

// Decodes a ".wv" file with the wvunpack command into `scratch` and reads the result; none when it cannot.
std::optional<Pcm> decodeWavPack(const std::filesystem::path& file, const std::filesystem::path& scratch);

// The frequency, in Hz, of the strongest component between 0.7 and 1.45 times `expectedHz`
// in the frames from `startFrame` on (channel 0).
double strongestFrequencyNear(const Pcm& pcm, std::int64_t startFrame, double expectedHz);

}  // namespace bundletest

/*
 * Writes sine waves as sample files and measures the pitch and level of rendered audio.
 * writeSample has libsndfile produce the whole file, then, for a WAV file with instrument data,
 * reopens it as plain bytes to append an "inst" chunk. The estimators work on one channel of
 * floats and return 0 Hz when the signal is too short for a result.
 */
#include "support/GeneratedSamples.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>

namespace testkit {

namespace {

void putLittleEndian32(std::vector<char>& bytes, std::size_t at, std::uint32_t value) {
    // Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Appends an "inst" chunk (unshifted note, fine tune, gain, key and velocity ranges) to
// the RIFF file and updates its size.
bool appendInstrumentChunk(const std::filesystem::path& path, const GeneratedSample& sample) {
    std::vector<char> bytes;
    {
        // The inner scope closes the reader before the same path is truncated for writing.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return false;
    // The chunk is 8 bytes of header, 7 of data and one zero of padding, because RIFF chunks start
    // at even offsets. The size field holds 7, as padding is not counted in it.
    const char chunk[16] = {'i', 'n', 's', 't', 7, 0, 0, 0,
                            static_cast<char>(sample.rootKey), 0, 0,
                            static_cast<char>(sample.lowKey), static_cast<char>(sample.highKey),
                            static_cast<char>(sample.lowVelocity), static_cast<char>(sample.highVelocity), 0};
    bytes.insert(bytes.end(), chunk, chunk + sizeof chunk);
    // The RIFF size leaves out the first 8 bytes of the file: 1000 bytes grow to 1016, and 1008 is
    // stored.
    putLittleEndian32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

bool writeSample(const std::filesystem::path& path, const GeneratedSample& sample) {
    const std::string extension = path.extension().string();
    const bool wav = extension == ".wav";
    const int container = wav ? SF_FORMAT_WAV
                        : extension == ".aiff" ? SF_FORMAT_AIFF
                        : extension == ".caf"  ? SF_FORMAT_CAF
                        : extension == ".flac" ? SF_FORMAT_FLAC
                                               : 0;
    // An unsupported extension is refused before any file is created.
    if (container == 0) return false;
    SF_INFO info{};
    info.samplerate = static_cast<int>(sample.sampleRate);
    info.channels = sample.channels;
    info.format = container | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const bool instrumentData = wav && sample.instrumentData;
    if (instrumentData) {
        SF_INSTRUMENT instrument{};
        instrument.basenote = static_cast<char>(sample.rootKey);
        // The full ranges stand here; the sample's own key and velocity ranges go into the "inst"
        // chunk appended later.
        instrument.key_lo = 0;
        instrument.key_hi = 127;
        instrument.velocity_lo = 0;
        instrument.velocity_hi = 127;
        if (sample.loop) {
            instrument.loop_count = 1;
            instrument.loops[0].mode = SF_LOOP_FORWARD;
            instrument.loops[0].start = static_cast<std::uint32_t>(sample.loop->first);
            instrument.loops[0].end = static_cast<std::uint32_t>(sample.loop->second);
        }
        sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument);
    }
    // Frames are interleaved and every channel carries the same sine: in stereo, channel 1 of
    // frame 3 is at index 7.
    std::vector<float> frames(static_cast<std::size_t>(sample.frames * sample.channels));
    for (std::int64_t f = 0; f < sample.frames; ++f)
        for (int c = 0; c < sample.channels; ++c)
            frames[static_cast<std::size_t>(f * sample.channels + c)] = static_cast<float>(
                sample.amplitude * std::sin(2 * std::numbers::pi * sample.frequency * f / sample.sampleRate));
    const bool written = sf_writef_float(file, frames.data(), sample.frames) == sample.frames;
    // Closing completes the file on disk, so it must come before the chunk is appended and the
    // RIFF size rewritten.
    sf_close(file);
    if (!written) return false;
    return !instrumentData || appendInstrumentChunk(path, sample);
}

double estimateFrequency(const float* samples, std::size_t count, double sampleRate) {
    double first = -1, last = -1;
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            // Linear interpolation between the two samples: -0.25 at index 9 and 0.75 at index 10
            // cross at 9.25. The divisor cannot be zero, since the earlier sample is strictly
            // negative.
            const double at = (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    // n crossings enclose n - 1 periods: 101 crossings over 10000 frames at 44100 Hz give 441 Hz.
    return static_cast<double>(crossings - 1) * sampleRate / (last - first);
}

double estimatePeriodicFrequency(const float* samples, std::size_t count, double sampleRate, double lowestHz,
                                 double highestHz) {
    // The period range in frames: 100 to 1000 Hz at 44100 Hz means lags 44 to 442.
    const auto shortest = static_cast<std::size_t>(sampleRate / highestHz);
    const auto longest = static_cast<std::size_t>(sampleRate / lowestHz) + 1;
    // Keeps both neighbours of the best lag usable below, and every lag compared over more than
    // half of the signal.
    if (shortest < 2 || longest * 2 >= count) return 0;
    auto correlation = [&](std::size_t lag) {
        double sum = 0;
        for (std::size_t i = 0; i + lag < count; ++i) sum += static_cast<double>(samples[i]) * samples[i + lag];
        // The mean, not the sum, because longer lags have fewer products.
        return sum / static_cast<double>(count - lag);
    };
    std::size_t best = shortest;
    double bestValue = correlation(shortest);
    // Only a strictly better value replaces the best, so on a tie the shorter lag stays.
    for (std::size_t lag = shortest + 1; lag <= longest; ++lag)
        if (const double value = correlation(lag); value > bestValue) {
            best = lag;
            bestValue = value;
        }
    // A parabola through the best lag and its neighbours.
    const double before = correlation(best - 1), after = correlation(best + 1);
    const double curve = before - 2 * bestValue + after;
    // The offset of the parabola's top from the best lag: values 0.6, 1.0 and 0.8 give a curve of
    // -0.6 and a shift of about 0.17. Flat values would divide by zero, so they give no shift.
    const double shift = curve != 0 ? 0.5 * (before - after) / curve : 0;
    return sampleRate / (static_cast<double>(best) + shift);
}

float peak(const float* samples, std::size_t count) {
    float largest = 0;
    // A NaN sample is passed over, since it never compares greater; an empty buffer gives 0.
    for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, std::fabs(samples[i]));
    return largest;
}

} // namespace testkit

/*
 * Converts rendered float frames to integers and stores them as WAV through libsndfile or as
 * WavPack through its encoder. quantize comes first, and its result can go to both writers, which
 * must be given the same bit depth. writeWav also stores key range, velocity range and loop in the
 * file, while writeWavPack encodes the audio into memory and then writes it out in one go.
 * Failures in either writer are thrown after the library handle has been closed.
 */
#include "tools/sound_bundle/SampleFiles.hpp"

#include <sndfile.h>
#include <wavpack/wavpack.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace soundbundle {

int bitsPerSample(SampleFormat format) {
    return format == SampleFormat::wav16 || format == SampleFormat::wavPack16 ? 16 : 24;
}

bool isWavPack(SampleFormat format) { return format == SampleFormat::wavPack16 || format == SampleFormat::wavPack24; }

std::string fileExtension(SampleFormat format) { return isWavPack(format) ? ".wv" : ".wav"; }

std::vector<std::int32_t> quantize(const RenderedNote& note, double gain, int bits) {
    // 32767 for 16 bits. The scale is the same for both signs, so the lowest value, -32768, is not
    // used; 0.5 at gain 1 becomes 16384.
    const double full = std::ldexp(1.0, bits - 1) - 1.0;
    std::vector<std::int32_t> out(note.frames.size());
    // The clamp keeps a peak above full scale from running past the integer range of the bit
    // depth.
    std::transform(note.frames.begin(), note.frames.end(), out.begin(), [&](float v) {
        return static_cast<std::int32_t>(std::lround(std::clamp(v * gain, -1.0, 1.0) * full));
    });
    return out;
}

void writeWav(const std::filesystem::path& path, const RenderedNote& note, const std::vector<std::int32_t>& samples,
              int bits, const SampleMapping& mapping) {
    SF_INFO info{};
    info.samplerate = note.sampleRate;
    info.channels = note.channels;
    info.format = SF_FORMAT_WAV | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));

    SF_INSTRUMENT instrument{};
    instrument.gain = 1;
    // The fields are single chars, which hold the MIDI range 0 to 127.
    instrument.basenote = static_cast<char>(mapping.rootKey);
    instrument.key_lo = static_cast<char>(mapping.lowKey);
    instrument.key_hi = static_cast<char>(mapping.highKey);
    instrument.velocity_lo = static_cast<char>(mapping.lowVelocity);
    instrument.velocity_hi = static_cast<char>(mapping.highVelocity);
    if (note.looped) {
        instrument.loop_count = 1;
        instrument.loops[0].mode = SF_LOOP_FORWARD;
        instrument.loops[0].start = static_cast<unsigned>(note.loopStart);
        // libsndfile's loop end is one past the last frame of the loop.
        instrument.loops[0].end = static_cast<unsigned>(note.loopEnd + 1);
        // A count of 0 means that the loop repeats without end.
        instrument.loops[0].count = 0;
    }
    // Set before the first frame is written. The result is kept for the test after sf_close, so
    // that a failure here still closes the file.
    const bool chunkSet = sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE;

    // libsndfile takes integers at full 32-bit scale.
    std::vector<int> scaled(samples.size());
    // For 16 bits, 1 becomes 65536 and -1 becomes -65536. The shift is done on the unsigned value
    // so that negative samples simply move their bits up.
    std::transform(samples.begin(), samples.end(), scaled.begin(),
                   [&](std::int32_t v) { return static_cast<int>(static_cast<std::uint32_t>(v) << (32 - bits)); });
    // Counts frames, not single values, so a stereo note passes half the length of `scaled`.
    const auto written = sf_writef_int(file, scaled.data(), note.frameCount());
    const int closed = sf_close(file);
    if (!chunkSet || written != note.frameCount() || closed != 0)
        throw std::runtime_error("cannot write " + path.string());
}

namespace {

// Lowest byte first, whatever the machine's own order: 0x1234 in two bytes gives 0x34, 0x12.
void putLE(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Builds the 44 bytes that stand before the samples in a plain PCM WAV file. For 100 stereo frames
// of 24 bits a frame takes 6 bytes, the data 600, and the RIFF size is 636, as it leaves out the
// first 8 bytes. Sizes are 32-bit, so the audio must stay below 4 GiB.
std::vector<unsigned char> riffHeader(const RenderedNote& note, int bits) {
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(note.channels * bits / 8);
    const auto dataBytes = static_cast<std::uint32_t>(note.frameCount()) * blockAlign;
    std::vector<unsigned char> h;
    auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
    tag("RIFF");
    putLE(h, 36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    putLE(h, 16, 4);
    putLE(h, 1, 2);  // PCM
    putLE(h, static_cast<std::uint32_t>(note.channels), 2);
    putLE(h, static_cast<std::uint32_t>(note.sampleRate), 4);
    putLE(h, static_cast<std::uint32_t>(note.sampleRate) * blockAlign, 4);
    putLE(h, blockAlign, 2);
    putLE(h, static_cast<std::uint32_t>(bits), 2);
    tag("data");
    putLE(h, dataBytes, 4);
    return h;
}

// WavPack's output callback: `id` is the vector given to WavpackOpenFileOutput, and blocks are
// appended in the order they arrive. Returning 1 reports success to the encoder.
int collectBlock(void* id, void* data, int32_t count) {
    auto* out = static_cast<std::vector<unsigned char>*>(id);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + count);
    return 1;
}

}  // namespace

void writeWavPack(const std::filesystem::path& path, const RenderedNote& note,
                  const std::vector<std::int32_t>& samples, int bits) {
    // The whole file is gathered here first, so a failed encode does not touch an existing file at
    // `path`.
    std::vector<unsigned char> encoded;
    WavpackContext* context = WavpackOpenFileOutput(collectBlock, &encoded, nullptr);
    if (!context) throw std::runtime_error("WavPack: cannot open an encoder");
    WavpackConfig config{};
    config.bytes_per_sample = bits / 8;
    config.bits_per_sample = bits;
    config.num_channels = note.channels;
    // Speaker bits of the usual WAV channel mask: 0x4 is front centre, 0x3 front left and right.
    config.channel_mask = note.channels == 1 ? 0x4 : 0x3;
    config.sample_rate = note.sampleRate;
    // Stored in the WavPack file, so that unpacking can give back a WAV file with this header.
    auto header = riffHeader(note, bits);
    // The packing call takes a pointer to non-const data, so it gets a copy. Unlike in writeWav
    // the values are not shifted up.
    std::vector<std::int32_t> buffer(samples);
    // The order matters: configuration and header come before the samples, and the flush pushes
    // out the last, partly filled block. The chain stops at the first call that fails.
    const bool ok = WavpackSetConfiguration64(context, &config, note.frameCount(), nullptr) &&
                    WavpackAddWrapper(context, header.data(), static_cast<uint32_t>(header.size())) &&
                    WavpackPackInit(context) &&
                    WavpackPackSamples(context, buffer.data(), static_cast<uint32_t>(note.frameCount())) &&
                    WavpackFlushSamples(context);
    // Copied before the context is closed, because the text belongs to the context.
    const std::string message = ok ? std::string() : std::string(WavpackGetErrorMessage(context));
    WavpackCloseFile(context);
    if (!ok) throw std::runtime_error("WavPack: cannot encode " + path.string() + ": " + message);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace soundbundle

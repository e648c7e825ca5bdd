/*
 * Serves interpolated samples of a WAV file from a small window in memory. Init opens the file and
 * records its shape; each read then checks whether the window holds the sample and its successor,
 * and refills it from disk if not. Closing resets size and window together, so a reader without a
 * file answers 0. The file handle and window are shared state without a lock, so calls on one
 * reader must not overlap.
 */
#include "platform/soundpipe/sp_wavin.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

void closeFile(sp_wavin* p) {
    if (p->file) sf_close(p->file);
    p->file = nullptr;
    p->sr = 0;
    p->chans = 0;
    p->size = 0;
    p->bufStart = 0;
    p->bufCount = 0;
}

// Refills the window with up to kWindowSamples samples from interleaved index `start`.
void refill(sp_wavin* p, std::uint64_t start) {
    p->bufStart = start;
    // Emptied first, so that each early return below leaves an empty window, which reads as 0, and
    // not stale samples under a new start.
    p->bufCount = 0;
    if (!p->file || p->chans <= 0 || start >= p->size) return;
    const auto channels = static_cast<std::uint64_t>(p->chans);
    const std::uint64_t firstFrame = start / channels;
    const std::uint64_t skip = start % channels;
    if (sf_seek(p->file, static_cast<sf_count_t>(firstFrame), SEEK_SET) < 0) return;
    // Read whole frames into a scratch block, then keep the samples from `start` on.
    float scratch[sp_wavin::kWindowSamples + SP_MAX_CHANNELS];
    // Rounded up to whole frames, with the skipped samples added: in stereo, start 5 means frame 2
    // and skip 1, so 513 frames are read and 1024 of their 1026 samples kept.
    const sf_count_t framesWanted = static_cast<sf_count_t>((sp_wavin::kWindowSamples + skip + channels - 1) / channels);
    const sf_count_t framesRead = sf_readf_float(p->file, scratch, framesWanted);
    if (framesRead <= 0) return;
    const std::uint64_t samplesRead = static_cast<std::uint64_t>(framesRead) * channels;
    // At least one whole frame was read and skip is less than a frame, so the subtraction cannot
    // wrap; near the end of the file fewer samples are kept.
    const std::uint64_t kept = std::min<std::uint64_t>(samplesRead - skip, sp_wavin::kWindowSamples);
    for (std::uint64_t i = 0; i < kept; ++i) p->buf[i] = scratch[skip + i];
    p->bufCount = static_cast<std::uint32_t>(kept);
}

bool inWindow(const sp_wavin* p, std::uint64_t index) {
    return p->bufCount > 0 && index >= p->bufStart && index < p->bufStart + p->bufCount;
}

} // namespace

int sp_wavin_create(sp_wavin** p) {
    *p = new (std::nothrow) sp_wavin();
    return *p ? SP_OK : SP_NOT_OK;
}

int sp_wavin_destroy(sp_wavin** p) {
    if (!p || !*p) return SP_OK;
    closeFile(*p);
    delete *p;
    *p = nullptr;
    return SP_OK;
}

int sp_wavin_init(sp_data*, sp_wavin* p, const char* path) {
    closeFile(p);
    if (!path) return SP_NOT_OK;
    // libsndfile expects the format field to be zero when a file is opened for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) return SP_NOT_OK;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || info.channels <= 0 || info.frames < 0) {
        sf_close(file);
        return SP_NOT_OK;
    }
    p->file = file;
    p->sr = info.samplerate;
    p->chans = info.channels;
    p->size = static_cast<std::uint64_t>(info.frames) * static_cast<std::uint64_t>(info.channels);
    return SP_OK;
}

int sp_wavin_get_sample(sp_data*, sp_wavin* p, SPFLOAT* out, double index) {
    *out = 0.0f;
    // The negated comparison also turns away NaN, which must not reach the integer conversion
    // below.
    if (!p->file || !(index >= 0.0) || index >= static_cast<double>(p->size)) return SP_OK;
    const auto whole = static_cast<std::uint64_t>(std::floor(index));
    const auto fraction = static_cast<SPFLOAT>(index - static_cast<double>(whole));
    // Both neighbours must be in the window: with samples 0 to 1023 held, index 1023.5 refills
    // from 1023. The file's last sample has no successor and is exempt, otherwise each read there
    // would go to disk; it interpolates towards 0.
    if (!inWindow(p, whole) || (whole + 1 < p->size && !inWindow(p, whole + 1))) refill(p, whole);
    const SPFLOAT first = inWindow(p, whole) ? p->buf[whole - p->bufStart] : 0.0f;
    const SPFLOAT second = inWindow(p, whole + 1) ? p->buf[whole + 1 - p->bufStart] : 0.0f;
    *out = first + (second - first) * fraction;
    return SP_OK;
}

int sp_wavin_reset_to_start(sp_data* sp, sp_wavin* p) { return sp_wavin_seek(sp, p, 0); }

int sp_wavin_seek(sp_data*, sp_wavin* p, std::uint64_t sample) {
    if (!p->file || p->chans <= 0) return SP_NOT_OK;
    // libsndfile seeks by frame, so a sample inside a frame rounds down to its start: sample 7 in
    // stereo gives frame 3.
    const std::uint64_t frame = std::min(sample, p->size) / static_cast<std::uint64_t>(p->chans);
    p->bufCount = 0;
    return sf_seek(p->file, static_cast<sf_count_t>(frame), SEEK_SET) >= 0 ? SP_OK : SP_NOT_OK;
}

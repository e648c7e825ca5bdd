/*
 * Turns a rendered note into one that can sustain or end without a click. makeSeamlessLoop builds
 * a new buffer from the rendered one and records the loop points; fadeOutEnd changes the frames in
 * place. Both use the same raised-cosine curve.
 */
#include "tools/sound_bundle/Loop.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace soundbundle {

namespace {

// Raised-cosine fade from 1 (x = 0) to 0 (x = 1).
double fallingCurve(double x) { return 0.5 * (1.0 + std::cos(std::numbers::pi * std::clamp(x, 0.0, 1.0))); }

}  // namespace

void makeSeamlessLoop(RenderedNote& note, std::int64_t loopStart, std::int64_t loopEnd,
                      std::int64_t crossfadeFrames, std::int64_t tailFrames) {
    const int c = note.channels;
    const auto frames = note.frameCount();
    // The frame at loopEnd itself need not be rendered, because it is replaced by the one at
    // loopStart.
    if (loopStart < crossfadeFrames || loopStart <= 1 || loopEnd <= loopStart ||
        frames < std::max(loopEnd, loopStart + tailFrames + 1))
        throw std::invalid_argument("loop does not fit the rendered note");
    // With a loop from 100 to 500 and a tail of 50 this holds 551 frames: frame 500 repeats frame
    // 100, and frame 550 is silent.
    std::vector<float> out(static_cast<std::size_t>((loopEnd + 1 + tailFrames) * c));
    std::copy(note.frames.begin(), note.frames.begin() + loopEnd * c, out.begin());
    // Reads stay on the original frames while `out` is filled, so the tail copies signal untouched
    // by the crossfade.
    const auto& in = note.frames;
    // Crossfade: frame loopEnd - F + i blends towards frame loopStart - F + i.
    for (std::int64_t i = 0; i < crossfadeFrames; ++i) {
        // For four frames w runs 0, 0.146, 0.5, 0.854; the frame at loopEnd then completes the
        // step to 1.
        const double w = 1.0 - fallingCurve(static_cast<double>(i) / static_cast<double>(crossfadeFrames));
        for (int ch = 0; ch < c; ++ch) {
            const auto a = in[(loopEnd - crossfadeFrames + i) * c + ch];
            const auto b = in[(loopStart - crossfadeFrames + i) * c + ch];
            out[(loopEnd - crossfadeFrames + i) * c + ch] = static_cast<float>((1.0 - w) * a + w * b);
        }
    }
    // From the loop end on, the frames that follow the loop start, fading out.
    for (std::int64_t j = 0; j <= tailFrames; ++j) {
        // Without a tail just the frame at loopEnd is written, at full gain, and the division by
        // zero is avoided.
        const double g = tailFrames > 0 ? fallingCurve(static_cast<double>(j) / static_cast<double>(tailFrames)) : 1.0;
        for (int ch = 0; ch < c; ++ch)
            out[(loopEnd + j) * c + ch] = static_cast<float>(in[(loopStart + j) * c + ch] * g);
    }
    note.frames = std::move(out);
    note.looped = true;
    note.loopStart = loopStart;
    note.loopEnd = loopEnd;
}

void fadeOutEnd(RenderedNote& note, std::int64_t frames) {
    const auto total = note.frameCount();
    frames = std::min(frames, total);
    for (std::int64_t j = 0; j < frames; ++j) {
        // Counting from j + 1 makes the last frame exactly 0: four frames get 0.854, 0.5, 0.146
        // and 0.
        const double g = fallingCurve(static_cast<double>(j + 1) / static_cast<double>(frames));
        for (int ch = 0; ch < note.channels; ++ch) note.frames[(total - frames + j) * note.channels + ch] *= static_cast<float>(g);
    }
}

}  // namespace soundbundle

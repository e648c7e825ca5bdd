/*
 * Sums sine partials into a zeroed float buffer, for notes that loop and for notes that die away.
 * Both render functions size the buffer first, then let addPartial mix in one partial at a time,
 * then shape the sum with applyAttack. They differ in the phase function they hand to addPartial:
 * the looped one counts whole cycles in integers, the one-shot one follows the exact frequency.
 * The last step sets the ending, makeSeamlessLoop or fadeOutEnd, and has to see the finished mix.
 */
#include "tools/sound_bundle/Additive.hpp"

#include "tools/sound_bundle/Loop.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

namespace soundbundle {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Smooth rise from 0 to 1 over the attack.
double attackGain(double t, double attack) {
    if (attack <= 0.0 || t >= attack) return 1.0;
    const double x = t / attack;
    // The slope is zero at both ends, so the rise meets the steady level without a corner: x =
    // 0.25 gives about 0.156, x = 0.5 gives 0.5.
    return x * x * (3.0 - 2.0 * x);
}

// Onset emphasis that reaches exactly 0 at the end of the transient time.
double transientGain(double t, double length) {
    if (length <= 0.0 || t >= length) return 0.0;
    const double x = 1.0 - t / length;
    // Cubed, so most of the emphasis is gone early: halfway through only 0.125 is left.
    return x * x * x;
}

// Equal-power gains of a pan position for the left and right channel.
std::pair<double, double> panGains(double pan) {
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
    // The factor sqrt2 puts the centre at 1 on both sides; hard left gives about 1.414 and 0.
    return {std::cos(angle) * std::numbers::sqrt2, std::sin(angle) * std::numbers::sqrt2};
}

// Mixes one partial into the note's frames; `phaseAt(n)` gives its phase in cycles.
template <class PhaseAt>
void addPartial(RenderedNote& note, const Partial& p, const AdditiveSound& sound, double level, PhaseAt phaseAt) {
    const auto frames = note.frameCount();
    const double rate = note.sampleRate;
    const auto [left, right] = panGains(p.pan);
    for (std::int64_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / rate;
        // At n = 0 the transient gain is 1 when a transient time is set, so the partial starts at
        // (1 + transient) times its steady amplitude.
        double a = level * p.amplitude * (1.0 + p.transient * transientGain(t, sound.transientSeconds));
        // A decay goes on past any loop start, so a looped signal repeats exactly only while this
        // is 0.
        if (p.decaySeconds > 0.0) a *= std::exp(-t / p.decaySeconds);
        const double v = a * std::sin(kTwoPi * phaseAt(n) + p.phase);
        if (note.channels == 1) {
            note.frames[n] += static_cast<float>(v);
        } else {
            note.frames[n * 2] += static_cast<float>(v * left);
            note.frames[n * 2 + 1] += static_cast<float>(v * right);
        }
    }
}

// Scales the mixed frames in place, so it must run once, after the last partial. An attack of 0
// covers no frames and leaves the note as it is.
void applyAttack(RenderedNote& note, double attackSeconds) {
    const auto attackFrames = static_cast<std::int64_t>(std::ceil(attackSeconds * note.sampleRate));
    for (std::int64_t n = 0; n < std::min(attackFrames, note.frameCount()); ++n) {
        const double g = attackGain(static_cast<double>(n) / note.sampleRate, attackSeconds);
        for (int ch = 0; ch < note.channels; ++ch) note.frames[n * note.channels + ch] *= static_cast<float>(g);
    }
}

}  // namespace

RenderedNote renderLoopedAdditive(const AdditiveSound& sound, const NoteRequest& request) {
    const double rate = request.sampleRate;
    const double f0 = noteFrequency(request.rootKey);
    // Whole cycles of the fundamental in the loop, even so that half-ratio partials fit too.
    auto cycles = std::max<std::int64_t>(2, std::llround(f0 * sound.loopSeconds));
    // At 440 Hz and 1.0075 s, 443 cycles become 444 and the loop 44501 frames at 44100 Hz; a
    // partial of ratio 1.5 then makes exactly 666 cycles.
    cycles += cycles % 2;
    const std::int64_t loopFrames = std::llround(static_cast<double>(cycles) * rate / f0);
    const std::int64_t loopStart = std::llround(sound.loopStartSeconds * rate);
    const std::int64_t tail = std::llround(sound.tailSeconds * rate);
    // Frames before the loop start may still change in level, those after it must not, or the loop
    // end would no longer match the loop start.
    if (loopStart <= 1 || std::max(sound.attackSeconds, sound.transientSeconds) * rate > static_cast<double>(loopStart))
        throw std::invalid_argument("the loop starts before the onset has settled");

    RenderedNote note;
    note.channels = request.channels;
    note.sampleRate = request.sampleRate;
    note.frames.assign(static_cast<std::size_t>((loopStart + loopFrames + 1 + tail) * note.channels), 0.0f);
    for (const auto& p : sound.partials) {
        const std::int64_t k = std::llround(p.ratio * static_cast<double>(cycles)) + p.detuneCycles;
        // A negative detune can bring a low partial to zero cycles or below, which leaves nothing
        // to play. The limit is tested on the retuned frequency.
        if (k <= 0 || static_cast<double>(k) * rate / static_cast<double>(loopFrames) >= 0.45 * rate) continue;
        // The phase in whole-number arithmetic repeats exactly every loopFrames frames.
        addPartial(note, p, sound, request.level, [&](std::int64_t n) {
            return static_cast<double>((k * n) % loopFrames) / static_cast<double>(loopFrames);
        });
    }
    applyAttack(note, sound.attackSeconds);
    // The signal is already periodic, so no crossfade is asked for.
    makeSeamlessLoop(note, loopStart, loopStart + loopFrames, 0, tail);
    return note;
}

RenderedNote renderOneShotAdditive(const AdditiveSound& sound, const NoteRequest& request) {
    const double rate = request.sampleRate;
    const double f0 = noteFrequency(request.rootKey);
    RenderedNote note;
    note.channels = request.channels;
    note.sampleRate = request.sampleRate;
    note.frames.assign(static_cast<std::size_t>(std::llround(sound.lengthSeconds * rate) * note.channels), 0.0f);
    for (const auto& p : sound.partials) {
        // There is no loop to count cycles over, so detuneCycles has no effect here.
        const double f = p.ratio * f0;
        if (f >= 0.45 * rate) continue;
        addPartial(note, p, sound, request.level, [&](std::int64_t n) {
            const double cyclesSoFar = f * static_cast<double>(n) / rate;
            // Dropping the whole cycles keeps the sine's argument small in long notes.
            return cyclesSoFar - std::floor(cyclesSoFar);
        });
    }
    applyAttack(note, sound.attackSeconds);
    fadeOutEnd(note, std::llround(0.1 * rate));
    return note;
}

}  // namespace soundbundle

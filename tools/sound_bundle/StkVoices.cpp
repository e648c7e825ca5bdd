#include "tools/sound_bundle/StkVoices.hpp"

#include "tools/sound_bundle/Loop.hpp"

#include <Bowed.h>
#include <OnePole.h>
#include <Plucked.h>
#include <Stk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace soundbundle {

namespace {

// Runs an STK call, turning its error into a runtime_error.
template <class F>
void stkCall(F&& f) {
    try {
        f();
    } catch (stk::StkError& e) {
        throw std::runtime_error(std::string("STK: ") + e.getMessage());
    }
}

// The fundamental of channel 0 over `length` frames from `from`, near `expectedHz`: the lag
// between 0.8 and 1.25 periods with the highest autocorrelation, refined by a parabola.
double measuredFrequency(const RenderedNote& note, std::int64_t from, std::int64_t length, double expectedHz) {
    const double period = note.sampleRate / expectedHz;
    const auto lowest = static_cast<std::int64_t>(std::floor(0.8 * period));
    const auto highest = static_cast<std::int64_t>(std::ceil(1.25 * period));
    length = std::min(length, note.frameCount() - from - highest - 1);
    auto correlation = [&](std::int64_t lag) {
        double sum = 0.0;
        for (std::int64_t n = from; n < from + length; ++n)
            sum += double(note.frames[n * note.channels]) * note.frames[(n + lag) * note.channels];
        return sum;
    };
    std::int64_t best = lowest;
    double bestValue = correlation(lowest);
    for (std::int64_t lag = lowest + 1; lag <= highest; ++lag)
        if (const double v = correlation(lag); v > bestValue) bestValue = v, best = lag;
    const double before = correlation(best - 1), after = correlation(best + 1);
    const double curvature = before - 2.0 * bestValue + after;
    const double offset = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
    return note.sampleRate / (static_cast<double>(best) + offset);
}

// STK's string models drift from the asked pitch (the plucked string by half a semitone two
// octaves above middle C, the bowed one by up to a fifth of a semitone): renders at the
// note's frequency, measures the pitch and renders again at a corrected frequency.
template <class Render>
RenderedNote renderInTune(double targetHz, double measureFromSeconds, Render render) {
    double asked = targetHz;
    RenderedNote note = render(asked);
    for (int pass = 0; pass < 3; ++pass) {
        const auto from = static_cast<std::int64_t>(measureFromSeconds * note.sampleRate);
        const double measured = measuredFrequency(note, from, note.sampleRate / 4, targetHz);
        if (std::fabs(1200.0 * std::log2(measured / targetHz)) < 2.0) break;
        asked *= targetHz / measured;
        note = render(asked);
    }
    return note;
}

RenderedNote renderPluckedAt(const NoteRequest& request, double f0) {
    RenderedNote note;
    note.channels = request.channels;
    note.sampleRate = request.sampleRate;
    const auto frames = static_cast<std::int64_t>(1.6 * request.sampleRate);
    note.frames.assign(static_cast<std::size_t>(frames * note.channels), 0.0f);
    stkCall([&] {
        stk::Stk::setSampleRate(request.sampleRate);
        stk::Plucked string(f0 * 0.5);
        stk::OnePole tone(0.0);
        // Pole between 0.1 (bright) and 0.6 (dark).
        tone.setPole(0.6 - 0.5 * request.brightness);
        std::srand(request.seed);
        string.noteOn(f0, request.level);
        for (std::int64_t n = 0; n < frames; ++n) {
            const auto v = static_cast<float>(tone.tick(string.tick()));
            for (int ch = 0; ch < note.channels; ++ch) note.frames[n * note.channels + ch] = v;
        }
    });
    return note;
}

RenderedNote renderBowedAt(const NoteRequest& request, double f0) {
    const double rate = request.sampleRate;
    const auto frames = static_cast<std::int64_t>(1.7 * rate);
    RenderedNote note;
    note.channels = request.channels;
    note.sampleRate = request.sampleRate;
    note.frames.assign(static_cast<std::size_t>(frames * note.channels), 0.0f);
    stkCall([&] {
        stk::Stk::setSampleRate(rate);
        stk::Bowed left(f0 * 0.5);
        stk::Bowed right(f0 * 0.5);
        std::srand(request.seed);
        const double cents = 4.0;
        left.controlChange(11, 40.0);  // vibrato rate
        right.controlChange(11, 47.0);
        // A light vibrato: deeper ones pull the heard pitch away from the note.
        left.controlChange(1, 3.0);
        right.controlChange(1, 3.0);
        left.controlChange(2, 60.0 + 30.0 * request.brightness);  // bow pressure
        right.controlChange(2, 60.0 + 30.0 * request.brightness);
        left.noteOn(f0 * std::pow(2.0, -cents / 1200.0), request.level);
        right.noteOn(f0 * std::pow(2.0, cents / 1200.0), request.level);
        for (std::int64_t n = 0; n < frames; ++n) {
            const double l = left.tick();
            const double r = right.tick();
            if (note.channels == 1) {
                note.frames[n] = static_cast<float>(0.5 * (l + r));
            } else {
                note.frames[n * 2] = static_cast<float>(0.8 * l + 0.2 * r);
                note.frames[n * 2 + 1] = static_cast<float>(0.2 * l + 0.8 * r);
            }
        }
    });
    return note;
}

}  // namespace

RenderedNote renderPluckedString(const NoteRequest& request) {
    auto note = renderInTune(noteFrequency(request.rootKey), 0.05,
                             [&](double hz) { return renderPluckedAt(request, hz); });
    fadeOutEnd(note, static_cast<std::int64_t>(0.1 * request.sampleRate));
    return note;
}

RenderedNote renderBowedEnsemble(const NoteRequest& request) {
    const double rate = request.sampleRate;
    auto note = renderInTune(noteFrequency(request.rootKey), 0.7, [&](double hz) { return renderBowedAt(request, hz); });
    makeSeamlessLoop(note, std::llround(0.7 * rate), std::llround(1.35 * rate), std::llround(0.15 * rate),
                     std::llround(0.3 * rate));
    return note;
}

}  // namespace soundbundle

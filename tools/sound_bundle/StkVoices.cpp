#include "tools/sound_bundle/StkVoices.hpp"

#include "tools/sound_bundle/Loop.hpp"

#include <Bowed.h>
#include <OnePole.h>
#include <Plucked.h>
#include <Stk.h>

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

}  // namespace

RenderedNote renderPluckedString(const NoteRequest& request) {
    RenderedNote note;
    note.channels = request.channels;
    note.sampleRate = request.sampleRate;
    const double f0 = noteFrequency(request.rootKey);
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
    fadeOutEnd(note, static_cast<std::int64_t>(0.1 * request.sampleRate));
    return note;
}

RenderedNote renderBowedEnsemble(const NoteRequest& request) {
    const double rate = request.sampleRate;
    const double f0 = noteFrequency(request.rootKey);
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
        left.controlChange(1, 12.0);   // vibrato depth
        right.controlChange(1, 12.0);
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
    makeSeamlessLoop(note, std::llround(0.7 * rate), std::llround(1.35 * rate), std::llround(0.15 * rate),
                     std::llround(0.3 * rate));
    return note;
}

}  // namespace soundbundle

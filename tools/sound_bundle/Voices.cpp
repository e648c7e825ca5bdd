#include "tools/sound_bundle/Voices.hpp"

#include "tools/sound_bundle/Additive.hpp"
#include "tools/sound_bundle/StkVoices.hpp"

#include <cmath>
#include <stdexcept>

namespace soundbundle {

namespace {

// The envelope times of a looped sound, in seconds; the partials follow.
AdditiveSound loopedSound(double attack, double transient, double loopStart, double loop, double tail) {
    AdditiveSound s;
    s.attackSeconds = attack;
    s.transientSeconds = transient;
    s.loopStartSeconds = loopStart;
    s.loopSeconds = loop;
    s.tailSeconds = tail;
    return s;
}

AdditiveSound warmKeys(double brightness) {
    AdditiveSound s = loopedSound(0.008, 0.25, 0.3, 0.7, 0.25);
    const double tilt = 0.45 - 0.3 * brightness;
    for (int h = 1; h <= 16; ++h) {
        const double a = std::pow(h, -1.5) * std::exp(-(h - 1) * tilt);
        const double onset = h >= 5 && h <= 12 ? 2.5 * brightness : 0.0;
        s.partials.push_back({double(h), a, 0, 0.0, 0.3 * h, 0.0, onset});
        // Twins a cycle apart per loop, one each side, beat slowly against the centre.
        s.partials.push_back({double(h), 0.35 * a, +1, -0.7, 1.1 * h, 0.0, onset});
        s.partials.push_back({double(h), 0.35 * a, -1, +0.7, 2.3 * h, 0.0, onset});
    }
    return s;
}

AdditiveSound glassBell(int rootKey, double brightness) {
    // Modes of a free bar, with a soft octave for a clearer pitch; higher notes ring shorter.
    struct Mode { double ratio, amplitude, decay; };
    const Mode modes[] = {{1.0, 1.0, 2.4}, {2.0, 0.22, 1.3}, {2.756, 0.45, 0.9},
                          {5.404, 0.22, 0.45}, {8.933, 0.09, 0.25}, {13.34, 0.04, 0.15}};
    const double shorten = std::pow(261.63 / noteFrequency(rootKey), 0.35);
    AdditiveSound s;
    s.attackSeconds = 0.002;
    s.transientSeconds = 0.03;
    s.lengthSeconds = 1.8;
    int i = 0;
    for (const auto& m : modes) {
        const double a = m.amplitude * std::pow(0.35 + 0.65 * brightness, i);
        s.partials.push_back({m.ratio, a, 0, 0.0, 0.7 * i, std::min(3.0, m.decay * shorten), i >= 3 ? 1.5 : 0.0});
        ++i;
    }
    return s;
}

AdditiveSound softOrgan() {
    // Drawbars at 8', 4', 2 2/3', 2' and 1': every rank a harmonic of the played note, so the
    // note is the registration's fundamental (a 16' or 5 1/3' rank would put one an octave
    // below it, where pitch trackers and ears hear the note). The levels keep the loudness
    // of a fuller registration.
    const double ratios[] = {1.0, 2.0, 3.0, 4.0, 8.0};
    const double levels[] = {1.1, 0.67, 0.28, 0.33, 0.13};
    AdditiveSound s = loopedSound(0.005, 0.03, 0.12, 0.5, 0.2);
    for (int i = 0; i < 5; ++i)
        s.partials.push_back({ratios[i], levels[i], i == 1 ? 1 : 0, 0.0, 0.4 * i, 0.0, ratios[i] >= 3.0 ? 1.5 : 0.0});
    return s;
}

AdditiveSound deepSub(double brightness) {
    AdditiveSound s = loopedSound(0.01, 0.0, 0.1, 0.5, 0.15);
    s.partials = {{1.0, 1.0}, {2.0, 0.3 * brightness, 0, 0.0, 0.5}, {3.0, 0.1, 0, 0.0, 1.0}};
    return s;
}

void checkFinite(const RenderedNote& note) {
    for (float v : note.frames)
        if (!std::isfinite(v)) throw std::runtime_error("a voice rendered a value that is not finite");
}

}  // namespace

RenderedNote renderVoice(Voice voice, const NoteRequest& request) {
    RenderedNote note;
    switch (voice) {
    case Voice::warmKeys: note = renderLoopedAdditive(warmKeys(request.brightness), request); break;
    case Voice::glassBell: note = renderOneShotAdditive(glassBell(request.rootKey, request.brightness), request); break;
    case Voice::nylonPluck: note = renderPluckedString(request); break;
    case Voice::bowedEnsemble: note = renderBowedEnsemble(request); break;
    case Voice::softOrgan: note = renderLoopedAdditive(softOrgan(), request); break;
    case Voice::deepSub: note = renderLoopedAdditive(deepSub(request.brightness), request); break;
    }
    checkFinite(note);
    return note;
}

}  // namespace soundbundle

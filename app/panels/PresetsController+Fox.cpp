/*
 * Shows running or walking images according to the sound being played. The images are set once,
 * and a repeating timer then adjusts their opacity from the held notes and the measured amplitude.
 * The timer runs between startVUMeterTimer and stopVUMeterTimer, which the lifecycle methods call
 * as the screen comes and goes.
 */
#include "app/panels/PresetsController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Extensions/FoxAnimation.hpp"
#include "framework/Common/Nodes/Analysis/AmplitudeTracker/VLAmplitudeTracker.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFoxInterval = 1.0 / 12.0;
constexpr double kFoxTaper = 2.5;

} // namespace

void PresetsController::prepareFoxImages() {
    // Both images share the same frames; half the duration makes the run twice as fast.
    const auto frames = foxFrames("foxRun_", 8, true);
    if (auto walk = walkImage.lock()) walk->setImage(UIImage::animatedImage(frames, 1.0));
    if (auto run = runImage.lock()) run->setImage(UIImage::animatedImage(frames, 0.5));
    if (auto stop = stopImage.lock())
        if (auto image = stop->image()) stop->setImage(image->withHorizontallyFlippedOrientation());
}

void PresetsController::startVUMeterTimer() {
    // The window test matters when the app returns to the foreground while another screen is
    // showing: no timer starts then.
    if (!isViewLoaded() || !view()->window() || !conductor) return;
    if (!conductor->isHeroAnimation) {
        for (const auto& fox : {runImage, walkImage, stopImage})
            if (auto v = fox.lock()) v->setAlpha(0);
        return;
    }
    // Starting can happen twice without a stop, and the old timer would otherwise keep ticking
    // beside the new one.
    if (animationTimer) animationTimer->invalidate();
    animationTimer = Timer::scheduledTimer(kFoxInterval, true, [weak = weakSelf()](Timer&) {
        if (auto screen = weak.lock()) screen->updateFoxAnimation();
    });
    animationTimer->fire();
}

void PresetsController::stopVUMeterTimer() {
    if (animationTimer) animationTimer->invalidate();
    animationTimer.reset();
}

void PresetsController::updateFoxAnimation() {
    if (auto stop = stopImage.lock()) stop->setAlpha(0);
    if (!conductor) return;
    const double amplitude =
        conductor->instrument && conductor->instrument->ampTracker ? conductor->instrument->ampTracker->amplitude() : 0.0;
    // Negative input is clipped first, since pow would return NaN for it. The 2.5th root lifts
    // quiet sounds: an amplitude of 0.1 gives about 0.4, and anything from 1 up stays at 1.
    const double level = std::min(1.0, std::pow(std::max(0.0, amplitude), 1.0 / kFoxTaper));
    auto walk = walkImage.lock();
    auto run = runImage.lock();
    if (conductor->heldNoteCount() > 0) {
        if (walk) walk->setAlpha(0);
        if (run) run->setAlpha(level);
    } else {
        if (walk) walk->setAlpha(0.05);
        if (run) run->setAlpha(0);
    }
}

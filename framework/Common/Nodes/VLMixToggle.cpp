/*
 * Mutes a mix and restores it; the flag guards keep a repeated stop from saving 0.
 */
#include "framework/Common/Nodes/VLMixToggle.hpp"

void VLMixToggle::start() {
    if (isStarted_) return;
    setToggledMix(lastKnownMix_);
    isStarted_ = true;
}

void VLMixToggle::stop() {
    if (!isStarted_) return;
    lastKnownMix_ = toggledMix();
    setToggledMix(0.0);
    isStarted_ = false;
}

/*
 * Switches off the listed buttons through their setters, skipping any that no longer exist.
 */
#include "app/controls/TopNavButton.hpp"

void TopNavButton::willToggle() {
    if (!alternateButtons_) return;
    for (const auto& weak : *alternateButtons_)
        if (auto button = weak.lock()) {
            button->setValue(0);
            button->setSelected(false);
        }
}

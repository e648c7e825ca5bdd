#include "app/controls/TopNavButton.hpp"

void TopNavButton::touched() {
    if (alternateButtons_)
        for (const auto& weak : *alternateButtons_)
            if (auto button = weak.lock()) {
                button->setValue(0);
                button->setSelected(false);
            }
    NavButton::touched();
}

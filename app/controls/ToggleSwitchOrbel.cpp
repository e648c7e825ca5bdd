#include "app/controls/ToggleSwitchOrbel.hpp"

bool ToggleSwitchOrbel::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    setClipsToBounds(true);
    return true;
}

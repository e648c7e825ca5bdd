#pragma once

#include "platform/uikit/UIView.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The controls the example shows: each entry names a control, gives its place in the
// 1024 by 768 window and makes it wired to `say`, which prints one line per change.
// Add a control by adding an entry.
struct ControlFactory {
    std::string name;
    CGRect frame;
    std::function<std::shared_ptr<UIView>(const std::function<void(const std::string&)>& say)> make;
};

std::vector<ControlFactory> controlFactories();
// The keyboard and the pitch and modulation pads.
std::vector<ControlFactory> playingControlFactories();

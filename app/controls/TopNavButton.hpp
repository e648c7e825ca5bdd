#pragma once

#include "app/controls/NavButton.hpp"

#include <memory>
#include <optional>
#include <vector>

// A navigation button that clears a list of alternate buttons before it toggles, so a
// group of them behaves as tabs: a button listed among its own alternates always ends
// selected. Main thread.
class TopNavButton : public NavButton {
public:
    // Held weakly: the buttons belong to their screen.
    void setAlternateButtons(std::optional<std::vector<std::weak_ptr<NavButton>>> buttons) {
        alternateButtons_ = std::move(buttons);
    }
    const std::optional<std::vector<std::weak_ptr<NavButton>>>& alternateButtons() const noexcept {
        return alternateButtons_;
    }

protected:
    // Each alternate, in list order, gets value 0 and then selected false; no callback
    // of theirs runs.
    void willToggle() override;

private:
    std::optional<std::vector<std::weak_ptr<NavButton>>> alternateButtons_;
};

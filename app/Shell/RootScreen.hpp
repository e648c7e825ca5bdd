#pragma once

#include "app/Audio/ChildView.hpp"

#include <filesystem>
#include <memory>
#include <optional>

class Conductor;

// What the application delegate and its router reach of the root screen: its engine owner, its
// panels and the about panel's about-me page. The screens implement it; without screens the
// start-up sequence does. Main thread.
class RootScreen {
public:
    virtual ~RootScreen() = default;
    // The engine owner; none before the start-up made it.
    virtual std::shared_ptr<Conductor> conductor() const = 0;
    // Shows a panel in the panel area.
    virtual void showChildPanel(ChildView panel) = 0;
    // Shows the about-me page in the about panel, making the about panel's controller if needed.
    virtual void showAboutMePage() = 0;
    // At the program's end, before the temporary folder is emptied: keeps a recording that was
    // neither saved nor discarded somewhere lasting and returns where; none when there is none.
    virtual std::optional<std::filesystem::path> keepUnsavedRecording() { return std::nullopt; }
};

/*
 * Presents sharing as saving a copy of the first item through a file chooser. The constructor
 * fills in the name and folder; `didConfirm` then checks the name, reads the source and writes the
 * target. A refusal returns false so the user can try again, while success, cancelling and an
 * empty item list all report through `complete`.
 */
#include "platform/uikit/UIActivityViewController.hpp"

#include "platform/foundation/FilePersistence.hpp"
#include "platform/uikit/UIKitSupport.hpp"

#include <cstdlib>

UIActivityViewController::UIActivityViewController(std::vector<std::filesystem::path> activityItems)
    : UIFileChooserController(UIFileChooserController::Mode::save), items_(std::move(activityItems)) {
    if (!items_.empty()) setSuggestedName(items_.front().filename().string());
    // An unset or empty `HOME` leaves the chooser's own starting folder in place.
    if (const char* home = std::getenv("HOME"); home && *home) setDirectory(home);
}

bool UIActivityViewController::didConfirm() {
    const std::string name = nameField() ? nameField()->text() : std::string();
    // With nothing to save the handler hears false, yet true is returned because retrying could
    // not help.
    if (items_.empty()) {
        complete(false);
        return true;
    }
    // Every refusal keeps the sheet open with its reason on screen, and the file it shares.
    const auto refuse = [this](const std::string& shown, const std::string& logged) {
        showProblem(shown);
        platform::uikitError("share sheet: " + logged);
        return false;
    };
    // The typed name stays a plain name inside the chosen folder.
    const bool plain = !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
    // The empty `Error` only marks failure; the message shown is built from the name instead.
    const auto target = plain ? platform::pathInside(directory(), name)
                              : std::expected<std::filesystem::path, Error>(std::unexpected(Error()));
    if (!target)
        return refuse("\"" + name + "\" is no file name in this folder.",
                      "\"" + name + "\" is no file name inside the chosen folder; nothing saved");
    // Reading comes before any write, so an unreadable source leaves an existing target untouched.
    const auto bytes = platform::readWholeFile(items_.front());
    if (!bytes)
        return refuse("Cannot read " + items_.front().filename().string() + ": " + bytes.error().localizedDescription(),
                      "cannot read " + items_.front().string() + ": " + bytes.error().localizedDescription());
    if (const auto written = platform::writeFileAtomically(*target, *bytes); !written)
        return refuse("Not saved: " + written.error().localizedDescription(),
                      "cannot save " + target->string() + ": " + written.error().localizedDescription());
    complete(true);
    return true;
}

void UIActivityViewController::didCancel() {
    complete(false);
}

void UIActivityViewController::complete(bool completed) {
    // The handler is moved out and the member cleared before the call, so a second `complete`
    // finds nothing to run. A handler that installs a new one keeps it, and the local copy
    // outlives anything the call does to the member.
    auto handler = std::move(completion_);
    completion_ = nullptr;
    if (handler) handler(completed);
}

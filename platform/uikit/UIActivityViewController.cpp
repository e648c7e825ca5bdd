#include "platform/uikit/UIActivityViewController.hpp"

#include "platform/foundation/FilePersistence.hpp"
#include "platform/uikit/UIKitSupport.hpp"

#include <cstdlib>

UIActivityViewController::UIActivityViewController(std::vector<std::filesystem::path> activityItems)
    : UIFileChooserController(UIFileChooserController::Mode::save), items_(std::move(activityItems)) {
    if (!items_.empty()) setSuggestedName(items_.front().filename().string());
    if (const char* home = std::getenv("HOME"); home && *home) setDirectory(home);
}

bool UIActivityViewController::didConfirm() {
    const std::string name = nameField() ? nameField()->text() : std::string();
    if (items_.empty()) {
        complete(false);
        return true;
    }
    // The typed name stays a plain name inside the chosen folder.
    const bool plain = !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
    const auto target = plain ? platform::pathInside(directory(), name)
                              : std::expected<std::filesystem::path, Error>(std::unexpected(Error()));
    if (!target) {
        platform::uikitError("share sheet: \"" + name + "\" is no file name inside the chosen folder; nothing saved");
        return false;
    }
    const auto bytes = platform::readWholeFile(items_.front());
    if (!bytes) {
        platform::uikitError("share sheet: cannot read " + items_.front().string() + ": " + bytes.error().localizedDescription());
        complete(false);
        return true;
    }
    if (const auto written = platform::writeFileAtomically(*target, *bytes); !written) {
        platform::uikitError("share sheet: cannot save " + target->string() + ": " + written.error().localizedDescription());
        return false;
    }
    complete(true);
    return true;
}

void UIActivityViewController::didCancel() {
    complete(false);
}

void UIActivityViewController::complete(bool completed) {
    auto handler = std::move(completion_);
    completion_ = nullptr;
    if (handler) handler(completed);
}

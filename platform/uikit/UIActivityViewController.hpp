#pragma once

#include "platform/uikit/UIFileChooserController.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

// The share sheet for files: the file chooser in save mode, which writes a copy of the
// shared file (atomically, under a plain file name inside the chosen folder) where the
// user says. A copy that cannot be made keeps the sheet open with the reason on screen.
// Its completion runs exactly once when the sheet closes, with whether a copy was saved,
// on cancel too. Main thread.
class UIActivityViewController : public UIFileChooserController {
public:
    using CompletionHandler = std::function<void(bool completed)>;

    // `init(activityItems:applicationActivities:)` with file items and no custom activities.
    explicit UIActivityViewController(std::vector<std::filesystem::path> activityItems);

    const std::vector<std::filesystem::path>& activityItems() const noexcept { return items_; }
    void setCompletionWithItemsHandler(CompletionHandler handler) { completion_ = std::move(handler); }
    void setDirectoryURL(std::filesystem::path directory) { setDirectory(std::move(directory)); }

protected:
    bool didConfirm() override;
    void didCancel() override;

private:
    void complete(bool completed);

    std::vector<std::filesystem::path> items_;
    CompletionHandler completion_;
};

/*
 * Turns a list of document types into file endings and a start folder for the file chooser, then
 * passes the outcome to a weakly held delegate. The base class does the listing, selecting and
 * closing; the two overrides here run from its confirm() and cancel(), before it closes the panel.
 */
#include "platform/uikit/UIDocumentPickerViewController.hpp"

#include "platform/foundation/FilePersistence.hpp"

#include <algorithm>
#include <cstdlib>

UIDocumentPickerViewController::UIDocumentPickerViewController(std::vector<std::string> documentTypes, Mode)
    : UIFileChooserController(UIFileChooserController::Mode::open), types_(std::move(documentTypes)) {
    setAcceptedEndings(endingsFor(types_));
    if (const char* home = std::getenv("HOME"); home && *home) {
        std::error_code ec;
        const std::filesystem::path documents = std::filesystem::path(home) / "Documents";
        // The error_code form does not throw, so a Documents folder that is missing or cannot be
        // read falls back to the home folder.
        setDirectory(std::filesystem::is_directory(documents, ec) ? documents : std::filesystem::path(home));
    }
}

std::vector<std::string> UIDocumentPickerViewController::endingsFor(const std::vector<std::string>& documentTypes) {
    std::vector<std::string> endings;
    auto add = [&](const char* e) {
        // Keeps the first of equal endings: text and JSON together give ".txt", ".text", ".json",
        // not ".json" twice.
        if (std::find(endings.begin(), endings.end(), e) == endings.end()) endings.emplace_back(e);
    };
    for (const std::string& type : documentTypes) {
        if (type == kUTTypeText) {
            add(".txt");
            add(".text");
            add(".json");
        } else if (type == kUTTypeJSON) {
            add(".json");
        }
    }
    return endings;
}

bool UIDocumentPickerViewController::didConfirm() {
    if (!selectedFile()) return false;
    const auto keep = shared_from_this();
    // A copy, because a delegate that changes the folder resets the selection this reference
    // points into.
    const std::filesystem::path file = *selectedFile();
    if (auto d = delegate()) d->documentPickerDidPickDocumentAt(*this, file);
    return true;
}

void UIDocumentPickerViewController::didCancel() {
    if (auto d = delegate()) d->documentPickerWasCancelled(*this);
}

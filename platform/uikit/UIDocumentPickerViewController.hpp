#pragma once

#include "platform/uikit/UIFileChooserController.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class UIDocumentPickerViewController;

// The uniform type identifiers the picker offers files of.
inline constexpr const char* kUTTypeText = "public.text";
inline constexpr const char* kUTTypeJSON = "public.json";

// Who hears which file the user picked.
class UIDocumentPickerDelegate {
public:
    virtual ~UIDocumentPickerDelegate() = default;
    virtual void documentPickerDidPickDocumentAt(UIDocumentPickerViewController&, const std::filesystem::path&) {}
    virtual void documentPickerWasCancelled(UIDocumentPickerViewController&) {}
};

// The document picker in import mode: the file chooser listing the text files (".txt",
// ".text", ".json") of the types asked for, starting in `directoryURL` (the user's
// documents folder by default). Open reports the selected file to the delegate, held
// weakly. Main thread.
class UIDocumentPickerViewController : public UIFileChooserController {
public:
    enum class Mode : int { importMode = 0, open = 1, exportToService = 2, moveToService = 3 };

    UIDocumentPickerViewController(std::vector<std::string> documentTypes, Mode mode);

    const std::vector<std::string>& documentTypes() const noexcept { return types_; }
    std::shared_ptr<UIDocumentPickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIDocumentPickerDelegate>& delegate) { delegate_ = delegate; }
    void setDirectoryURL(std::filesystem::path directory) { setDirectory(std::move(directory)); }

    // The endings a document type lists.
    static std::vector<std::string> endingsFor(const std::vector<std::string>& documentTypes);

protected:
    bool didConfirm() override;
    void didCancel() override;

private:
    std::vector<std::string> types_;
    std::weak_ptr<UIDocumentPickerDelegate> delegate_;
};

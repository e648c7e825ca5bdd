#pragma once

#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The file chooser the document picker and the share sheet show: a modal panel drawn in
// the window (so it works inside a plug-in editor) listing the folders and the files of
// the accepted endings of one folder. A tap on a folder opens it (".." goes up), a tap on
// a file selects it (in save mode it also takes its name). Open or Save (or Return)
// confirms, Cancel (or Escape) cancels; either closes the chooser and reports once.
// Main thread.
class UIFileChooserController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate,
                                public UITextFieldDelegate {
public:
    enum class Mode { open, save };
    struct Entry {
        std::string name;
        bool isFolder = false;
    };

    Mode mode() const noexcept { return mode_; }
    // The folder shown; a missing or unreadable folder shows no entries.
    const std::filesystem::path& directory() const noexcept { return directory_; }
    void setDirectory(std::filesystem::path directory);
    // Endings a listed file has (".json"); empty lists every file.
    void setAcceptedEndings(std::vector<std::string> endings) { endings_ = std::move(endings); }
    const std::vector<Entry>& entries() const noexcept { return entries_; }
    const std::optional<std::filesystem::path>& selectedFile() const noexcept { return selected_; }

    // Parts, for tests and key handling.
    std::shared_ptr<UITableView> fileTable() const { return table_; }
    std::shared_ptr<UIButton> confirmButton() const { return confirm_; }
    std::shared_ptr<UIButton> cancelButton() const { return cancel_; }
    std::shared_ptr<UITextField> nameField() const { return name_; }
    // The line beside the buttons that tells why the last confirmation did nothing.
    std::shared_ptr<UILabel> problemLabel() const { return problem_; }
    // Shows `text` on that line (empty clears it); the view loads if it has not.
    void showProblem(const std::string& text);

    // Opens the folder or selects the file of an entry.
    void chooseEntry(std::size_t index);
    void confirm();
    void cancel();

    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void pressesBegan(const UIPressSet& presses) override;
    bool canBecomeFirstResponder() const override { return true; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

protected:
    explicit UIFileChooserController(Mode mode);
    // What confirming does: the open mode needs a selected file, the save mode a name.
    // False keeps the chooser open.
    virtual bool didConfirm() = 0;
    virtual void didCancel() = 0;
    // The name the save field starts with.
    void setSuggestedName(std::string name);

private:
    void reload();
    void finish(bool confirmed);

    Mode mode_;
    std::filesystem::path directory_;
    std::vector<std::string> endings_;
    std::vector<Entry> entries_;
    std::optional<std::filesystem::path> selected_;
    std::string suggestedName_;
    bool finished_ = false;
    std::shared_ptr<UILabel> pathLabel_;
    std::shared_ptr<UILabel> problem_;
    std::shared_ptr<UITableView> table_;
    std::shared_ptr<UITextField> name_;
    std::shared_ptr<UIButton> confirm_;
    std::shared_ptr<UIButton> cancel_;
};

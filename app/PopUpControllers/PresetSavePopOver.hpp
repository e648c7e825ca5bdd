#pragma once

#include "app/controls/PresetUIButton.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSLayoutConstraint;
class UITapGestureRecognizer;

// Who acts on a finished save or rename: the name, whether an existing preset is renamed,
// the destination bank's name, the category index and whether a new copy is made.
class PresetPopOverDelegate {
public:
    virtual ~PresetPopOverDelegate() = default;
    virtual void didFinishEditing(const std::string& name, bool isEditingPreset, const std::string& bankSelectedName,
                                  int selectedPresetCategory, bool shouldMakeNewCopy) = 0;
};

// The pop-over that names the current sound and saves it: as a new copy or over the
// preset it came from, into a chosen bank, with one of the eight categories. It stores
// nothing; Save hands the choices to the delegate. A fox walks while the user works and
// rolls at each choice. Main thread.
class PresetSavePopOver : public UIViewController, public UITableViewDataSource, public UITableViewDelegate,
                          public UITextFieldDelegate, public UIGestureRecognizerDelegate {
public:
    // The category texts, by the index a preset stores.
    static const std::vector<std::string>& presetCategoryNames();

    // Outlets.
    std::weak_ptr<UITextField> nameTextField;
    std::weak_ptr<UIView> popupView;
    std::weak_ptr<PresetUIButton> saveButton;
    std::weak_ptr<PresetUIButton> cancelButton;
    std::weak_ptr<NSLayoutConstraint> straint;
    std::weak_ptr<UITableView> categoryTableView;
    std::weak_ptr<UITableView> banksTableView;
    std::weak_ptr<UIImageView> walkImage;
    std::weak_ptr<UIImageView> runImage;
    std::weak_ptr<ToggleSwitchOrbel> newCopyButton;

    bool isEditingPreset = false;
    std::weak_ptr<PresetPopOverDelegate> delegate;
    std::optional<std::string> presetName;
    std::vector<std::string> pickerBankNames;
    std::vector<std::string> categoryNames;
    std::string bankSelectedName = "User Bank";
    int selectedPresetCategory = 0;
    const std::string cellReuseIdentifier = "PopUpCell";

    std::weak_ptr<UIImageView> copyIcon;
    bool shouldMakeNewCopy = false;
    bool shouldShowWarning = false;
    bool checkedNewCopyBox = false;
    std::weak_ptr<NSLayoutConstraint> topConstraint;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Tables.
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    CGFloat heightForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAt(UITableView& tableView, const IndexPath& indexPath) override;

    // Text field.
    bool textFieldShouldReturn(UITextField& textField) override;
    bool shouldChangeCharactersIn(UITextField& textField, NSRange range, const std::string& replacement) override;

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    // The tap recogniser's filter: only touches outside the panel dismiss.
    bool gestureRecognizerShouldReceive(UIGestureRecognizer& recognizer, const UITouch& touch) override;
    void handleTap();

    void configureButtons();
    void save();
    void setMakeNewCopy(bool makeNewCopy);
    void updateCopyIcon();
    void rollFox(const std::string& prefix);
    void walkFox();

private:
    std::weak_ptr<PresetSavePopOver> weakSelf();
};

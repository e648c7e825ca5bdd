#pragma once

#include "app/PopUpControllers/PresetSavePopOver.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "platform/uikit/UIPickerView.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSLayoutConstraint;

// The pop-up that renames the current preset: it collects the name and hands it to
// its delegate with the editing flag; it changes nothing itself. Main thread.
class PresetEditPopOver : public UIViewController, public UITextFieldDelegate {
public:
    std::weak_ptr<UITextField> nameTextField;
    std::weak_ptr<UIView> popupView;
    std::weak_ptr<PresetUIButton> saveButton;
    std::weak_ptr<PresetUIButton> cancelButton;
    // In the layout only: it gets no data and is never read.
    std::weak_ptr<UIPickerView> bankPicker;
    std::weak_ptr<NSLayoutConstraint> topConstraint;
    bool isEditingPreset = false;
    std::weak_ptr<PresetPopOverDelegate> delegate;
    std::optional<std::string> presetName;
    std::vector<std::string> pickerBankNames;
    std::string bankSelectedName = "User Bank";
    int selectedPresetCategory = 0;

    void viewDidLoad() override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void configureButtons();
    void save();
};

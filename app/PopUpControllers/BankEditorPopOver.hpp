#pragma once

#include "app/controls/PresetUIButton.hpp"
#include "app/panels/PresetBrowserDelegates.hpp"
#include "app/presets/PresetBank.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <optional>

// The pop-up that collects a bank's new name for its delegate, which renames and stores
// the bank. Its delete button has no action. Main thread.
class BankEditorPopOver : public UIViewController {
public:
    std::weak_ptr<UITextField> nameTextField;
    std::weak_ptr<UIView> popupView;
    std::weak_ptr<PresetUIButton> cancelButton;
    std::weak_ptr<PresetUIButton> saveButton;
    std::weak_ptr<PresetUIButton> deleteButton;
    std::weak_ptr<BankPopOverDelegate> delegate;
    // A copy of the stored bank.
    std::optional<PresetBank> bank;

    void viewDidLoad() override;
    void configureButtons();
    void save();
};

#pragma once

#include "app/controls/PresetUIButton.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>

class NSLayoutConstraint;

// The small modal screen that tells the user the presets are being brought up to date:
// a walking fox and a countdown, then a running fox, "DONE" and a close button. It does
// no work on presets; nothing presents it but tests. Main thread.
class PresetUpgradeController : public UIViewController {
public:
    std::weak_ptr<UIImageView> walkImage;
    std::weak_ptr<UIImageView> runImage;
    std::weak_ptr<UITextField> tempoTextField;
    std::weak_ptr<UIView> popupView;
    std::weak_ptr<PresetUIButton> saveButton;
    std::weak_ptr<NSLayoutConstraint> topConstraint;
    std::weak_ptr<UILabel> statusLabel;

    void viewDidLoad() override;
};

#pragma once

#include "app/presets/SettingsController.hpp"

#include "platform/uikit/UIViewController.hpp"

#include <memory>

class SynthKeyboard;
class UIImageView;
class UISegmentedControl;

// What the keyboard settings pop-up reaches of the root screen. Main thread.
class KeySettingsPopOverDelegate {
public:
    virtual ~KeySettingsPopOverDelegate() = default;
    // Gives the keyboard view the three values, redraws it and saves the settings.
    virtual void applyKeyboardSettings(int octaveRange, int labelMode, bool darkMode) = 0;
    virtual void updateAndSaveAppSettings() = 0;
    // The on-screen keyboard (the root screen's `keyboardView`).
    virtual std::shared_ptr<SynthKeyboard> onScreenKeyboard() const = 0;
};

// The pop-up that sets up the on-screen keyboard: octaves, key labels, light or dark keys
// and the velocity mode, each applied at once through the delegate. Main thread.
class PopUpKeySettingsController : public UIViewController {
public:
    std::weak_ptr<KeySettingsPopOverDelegate> delegate;
    int labelMode = 1;
    int octaveRange = 2;
    bool darkMode = false;
    KeyboardVelocitySetting velocitySetting = KeyboardVelocitySetting::fixed;

    // Outlets.
    std::shared_ptr<UISegmentedControl> octaveRangeSegment() const { return octaveRangeSegment_.lock(); }
    std::shared_ptr<UISegmentedControl> labelModeSegment() const { return labelModeSegment_.lock(); }
    std::shared_ptr<UISegmentedControl> keyboardModeSegment() const { return keyboardModeSegment_.lock(); }
    std::shared_ptr<UIImageView> keyboardImage() const { return keyboardImage_.lock(); }
    std::shared_ptr<UISegmentedControl> velocitySegment() const { return velocitySegment_.lock(); }

    // Actions: each reads its segmented control.
    void octaveRangeDidChange();
    void keyLabelDidChange();
    void keyboardModeDidChange();
    void velocityDidChange();
    void closeButton();

    void octaveRangeChanged(int segment);
    void labelModeChanged(int segment);
    void keyboardModeChanged(int segment);
    void velocityChanged(int segment);

    void loadView() override;
    void viewDidLoad() override;

private:
    void applyToDelegate();

    std::weak_ptr<UISegmentedControl> octaveRangeSegment_;
    std::weak_ptr<UISegmentedControl> labelModeSegment_;
    std::weak_ptr<UISegmentedControl> keyboardModeSegment_;
    std::weak_ptr<UIImageView> keyboardImage_;
    std::weak_ptr<UISegmentedControl> velocitySegment_;
};

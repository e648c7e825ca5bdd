#pragma once

#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <string>

class NSLayoutConstraint;
class PresetUIButton;
class ToggleSwitch;
class UIImageView;
class UITextField;
class UIView;

// What the tempo pop-over hands its result to. Main thread.
class TempoPopOverDelegate {
public:
    virtual ~TempoPopOverDelegate() = default;
    // The switch's state and the typed tempo (0 when the text was no number).
    virtual void applyTempoSettings(bool loadTempoWithPreset, double tempo) = 0;
};

// The small pop-over in which the player types the sequencer tempo and chooses whether a
// loaded preset also sets the tempo. Save hands both to the delegate and closes half a
// second later while the fox runs; Cancel and a touch outside the frame discard them.
// Main thread.
class TempoPopOverController : public UIViewController {
public:
    static constexpr double kDismissDelaySeconds = 0.5;

    std::weak_ptr<TempoPopOverDelegate> delegate;
    // The current tempo, shown as the field's placeholder.
    double tempo = 120;
    // The switch's state.
    bool loadTempoWithPreset = false;

    // Outlets.
    std::shared_ptr<UIImageView> walkImage() const { return walkImage_.lock(); }
    std::shared_ptr<UIImageView> runImage() const { return runImage_.lock(); }
    std::shared_ptr<UITextField> tempoTextField() const { return tempoTextField_.lock(); }
    std::shared_ptr<UIView> popupView() const { return popupView_.lock(); }
    std::shared_ptr<PresetUIButton> saveButton() const { return saveButton_.lock(); }
    std::shared_ptr<PresetUIButton> cancelButton() const { return cancelButton_.lock(); }
    std::shared_ptr<ToggleSwitch> loadTempoFromPresetToggle() const { return loadTempoFromPresetToggle_.lock(); }
    std::shared_ptr<NSLayoutConstraint> topConstraint() const { return topConstraint_.lock(); }

    // Ends editing of the view.
    void tapDone();
    // The field's return key: it gives up the keyboard.
    bool textFieldShouldReturn(UITextField& textField);
    // Save: the fox runs, the delegate gets the switch and the tempo, and the pop-over closes
    // half a second later.
    void saveTempo();
    void setupCallbacks();

    // The tempo a typed text stands for: a whole finite decimal number with a point, else 0.
    static double parsedTempo(const std::string& text);
    // The placeholder text of a tempo: whole numbers without a fraction, others in their
    // shortest decimal form.
    static std::string placeholderText(double tempo);

    void loadView() override;
    void viewDidLoad() override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

private:
    std::weak_ptr<UIImageView> walkImage_;
    std::weak_ptr<UIImageView> runImage_;
    std::weak_ptr<UITextField> tempoTextField_;
    std::weak_ptr<UIView> popupView_;
    std::weak_ptr<PresetUIButton> saveButton_;
    std::weak_ptr<PresetUIButton> cancelButton_;
    std::weak_ptr<ToggleSwitch> loadTempoFromPresetToggle_;
    std::weak_ptr<NSLayoutConstraint> topConstraint_;
    std::shared_ptr<void> textFieldDelegate_;
};

#pragma once

#include "app/Audio/BaseParameter.hpp"

#include "platform/uikit/UIViewController.hpp"

#include <memory>

class Conductor;
class Stepper;
class UISegmentedControl;

// What the wheels pop-up reaches of the root screen. Main thread.
class ModWheelDelegate {
public:
    virtual ~ModWheelDelegate() = default;
    virtual std::shared_ptr<Conductor> conductor() const = 0;
    // Shows a parameter's name and value text on the root screen's display.
    virtual void showParameterValue(BaseParameter address, float value) = 0;
    virtual void updateAndSaveAppSettings() = 0;
};

// The pop-up that sets what the modulation wheel moves and how far the pitch wheel bends up
// and down; each change goes at once into the engine and "settings.json". Main thread.
class PopUpMODController : public UIViewController {
public:
    std::weak_ptr<ModWheelDelegate> delegate;
    // The raw value of the selected destination.
    int modWheelDestination = 0;
    float pitchBendUpperSemitones = 2.0f;
    // The downward range as the presenter hands it in: negative.
    float pitchBendLowerSemitones = 2.0f;

    // Outlets.
    std::shared_ptr<UISegmentedControl> modWheelSegment() const { return modWheelSegment_.lock(); }
    std::shared_ptr<Stepper> bendUpperRangeStepper() const { return bendUpperRangeStepper_.lock(); }
    std::shared_ptr<Stepper> bendLowerRangeStepper() const { return bendLowerRangeStepper_.lock(); }
    std::shared_ptr<UIView> popupView() const { return popupView_.lock(); }

    // Actions.
    void routingValueDidChange();
    void routingChanged(int segment);
    void closeButton();
    void bendUpperChanged(double value);
    void bendLowerChanged(double value);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

private:
    std::weak_ptr<UISegmentedControl> modWheelSegment_;
    std::weak_ptr<Stepper> bendUpperRangeStepper_;
    std::weak_ptr<Stepper> bendLowerRangeStepper_;
    std::weak_ptr<UIView> popupView_;
};

/*
 * Builds the wheels pop-up and sends its changes to the engine through a weak delegate. The
 * presenter fills in the destination before the view loads and the bend ranges before it appears,
 * as viewDidLoad and viewWillAppear copy them into the controls. A new destination is written to
 * an engine parameter and shown on the root screen, while a new bend range is written to the
 * Conductor and then saved. Without a delegate the handlers do nothing.
 */
#include "app/PopUpControllers/PopUpMODController.hpp"

#include "app/Audio/BaseParameter.hpp"
#include "app/Audio/Conductor.hpp"
#include "app/PopUpControllers/PopUpKit.hpp"
#include "app/controls/Stepper.hpp"
#include "app/presets/InstrumentParameter.hpp"

#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UITouch.hpp"

void PopUpMODController::loadView() {
    // The transparent root reaches 6 points beyond the body on each side (380 - 2 * 6 = 368), and
    // a touch there lands on the root itself, which touchesBegan uses to close the pop-up.
    auto root = UIView::create(CGRect(0, 0, 380, 320));
    root->setBackgroundColor(UIColor(0, 0, 0, 0));
    auto body = popupkit::add<UIView>(*root, CGRect(6, 6, 368, 308));
    body->setBackgroundColor(UIColor::white(0.133));
    popupkit::addLabel(*body, CGRect(20, 16, 340, 24), "MOD WHEEL", 18);
    // The index of a title is the raw value of the destination, 0 to 3, so the order must not
    // change on its own.
    modWheelSegment_ = popupkit::addSegments(*body, CGRect(20, 48, 340, 36), {"Cutoff", "Layer Mix", "LFO 2 Rate", "Tremolo"},
                                             [weak = popupkit::weakOf(*this)] {
                                                 if (auto self = weak.lock()) self->routingValueDidChange();
                                             });
    popupkit::addLabel(*body, CGRect(20, 110, 340, 24), "PITCH BEND UP", 16);
    bendUpperRangeStepper_ = popupkit::add<Stepper>(*body, CGRect(20, 140, 109, 37));
    popupkit::addLabel(*body, CGRect(20, 196, 340, 24), "PITCH BEND DOWN", 16);
    bendLowerRangeStepper_ = popupkit::add<Stepper>(*body, CGRect(20, 226, 109, 37));
    popupView_ = body;
    setView(root);
}

void PopUpMODController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (auto body = popupView()) popupkit::frameView(*body, UIColor::black(), 4, 20);
    if (auto segment = modWheelSegment()) {
        // The selected destination's title in white, as in the other pop-ups: in the normal
        // grey it reads at 3.3:1 on the selected tint.
        popupkit::styleSegments(*segment);
        popupkit::selectSegment(*segment, modWheelDestination);
    }
    if (auto upper = bendUpperRangeStepper()) {
        // Limits are set here and values only in viewWillAppear, so a value always meets its final
        // range.
        upper->setMaxValue(12);
        upper->setMinValue(0);
        upper->setCallback([weak = popupkit::weakOf(*this)](double value) {
            if (auto self = weak.lock()) self->bendUpperChanged(value);
        });
    }
    if (auto lower = bendLowerRangeStepper()) {
        // The downward range counts from -12 to 0, so the stepper shows a bend down as a negative
        // number.
        lower->setMaxValue(0);
        lower->setMinValue(-12);
        lower->setCallback([weak = popupkit::weakOf(*this)](double value) {
            if (auto self = weak.lock()) self->bendLowerChanged(value);
        });
    }
}

void PopUpMODController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto upper = bendUpperRangeStepper()) upper->setValue(static_cast<double>(pitchBendUpperSemitones));
    // Expects the presenter's negative form, such as -2 for two semitones down, to fit the
    // stepper's range.
    if (auto lower = bendLowerRangeStepper()) lower->setValue(static_cast<double>(pitchBendLowerSemitones));
}

void PopUpMODController::routingValueDidChange() {
    if (auto segment = modWheelSegment()) routingChanged(popupkit::selectedSegment(*segment));
}

void PopUpMODController::routingChanged(int segment) {
    const auto owner = delegate.lock();
    if (!owner) return;
    if (const auto conductor = owner->conductor()) {
        // The parameter takes the destination as a fraction of 1, so segments 0 to 3 become 0,
        // 0.333, 0.667 and 1. Dividing by 3.0 matters: with integers, 1 and 2 would both give 0.
        if (const auto& control = conductor->parameter(BaseParameter::modwheelDestination); control && control->param)
            control->param->setValue(static_cast<float>(segment / 3.0));
    }
    // The display gets the plain index, not the fraction stored above.
    owner->showParameterValue(BaseParameter::modwheelDestination, static_cast<float>(segment));
}

void PopUpMODController::bendUpperChanged(double value) {
    const auto owner = delegate.lock();
    if (!owner) return;
    // Set before the save, so that the saved settings can include the new range.
    if (const auto conductor = owner->conductor()) conductor->pitchBendUpperSemitones = static_cast<float>(value);
    owner->updateAndSaveAppSettings();
}

void PopUpMODController::bendLowerChanged(double value) {
    const auto owner = delegate.lock();
    if (!owner) return;
    // The engine keeps the downward range as a positive size, so the sign is turned: -5 on the
    // stepper is stored as 5.
    if (const auto conductor = owner->conductor()) conductor->pitchBendLowerSemitones = static_cast<float>(-value);
    owner->updateAndSaveAppSettings();
}

void PopUpMODController::closeButton() { dismiss(true); }

void PopUpMODController::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    UIViewController::touchesBegan(touches, event);
    // An empty set has no first element to read below.
    if (touches.empty()) return;
    const auto touched = (*touches.begin())->view();
    // Closes only when the first touch of the set hit the root itself; a touch on the body or a
    // control reports that view instead and leaves the pop-up open.
    if (touched && touched.get() == view().get()) dismiss(true);
}

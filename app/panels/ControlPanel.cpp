/*
 * Keeps a panel's controls and the parameters of its instrument in step, in both directions.
 * Callbacks installed before the panel appears write a moved control's value to its parameter.
 * Once it has appeared, parameter, preset and LFO notifications are passed to the main queue,
 * checked against the instrument's uid and shown on the controls that `boundControls` supplies.
 * Display depends on each control's concrete type, and the LFO indicators are rebuilt from the
 * instrument's LFO data. Disappearing stops the notifications, including those already queued.
 */
#include "app/panels/ControlPanel.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/Audio/UserInfoDictionary.hpp"
#include "app/controls/ImageKnob.hpp"
#include "app/controls/ParameterTextButton.hpp"
#include "app/controls/SeqToggleSwitch.hpp"
#include "app/controls/StepParamLabel.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/controls/WaveformPicker.hpp"

#include "platform/foundation/DispatchQueue.hpp"

namespace {

const std::shared_ptr<NotificationCenter>& center() { return LocalNotificationCenter::shared().center(); }

// An unbound control gives an empty optional, which is not equal to a parameter value, so
// comparisons in the callers skip it without a separate test.
std::optional<BaseParameter> boundParameter(const ParameterController& control) {
    const auto parameter = control.parameter();
    if (!parameter) return std::nullopt;
    return parameter->baseParameter;
}

// A control without a live parameter reads as 0.
float currentValue(const ParameterController& control) {
    const auto parameter = control.parameter();
    return parameter && parameter->param ? parameter->param->value() : 0.0f;
}

} // namespace

ControlPanel::~ControlPanel() {
    center()->removeObserver(this);
}

std::string ControlPanel::instrumentUID() const {
    return conductor ? conductor->instrument->uid : std::string();
}

// Each registration remembers the generation it was made in. The counter is shared with the
// handler, so it can be read on the posting thread without touching the panel, even after the
// panel has gone.
void ControlPanel::observe(const std::string& name, void (ControlPanel::*handler)(const Notification&)) {
    std::weak_ptr<ControlPanel> weak = std::static_pointer_cast<ControlPanel>(shared_from_this());
    const unsigned generation = generation_->load();
    center()->addObserver(this, name, [weak, handler, generation, live = generation_](const Notification& notification) {
        // The posting thread only copies; the panel is touched on the main queue.
        if (live->load() != generation) return;
        DispatchQueue::main()->async([weak, handler, generation, live, copy = notification] {
            // Checked again because `stopObserving` may have run while the block was queued: a
            // notification taken in generation 3 is dropped once the counter stands at 4.
            if (live->load() != generation) return;
            if (auto self = weak.lock()) ((*self).*handler)(copy);
        });
    });
}

void ControlPanel::stopObserving() {
    // Raised before the observer is removed, so a notification being delivered at that moment is
    // dropped as well.
    ++*generation_;
    center()->removeObserver(this);
}

// Queues the work even without a delay, so it does not run inside the caller. It is tied to the
// panel's life and not to the generation: work queued before the panel disappears still runs if
// the panel exists.
void ControlPanel::onMain(std::function<void(ControlPanel&)> work, double delaySeconds) {
    std::weak_ptr<ControlPanel> weak = std::static_pointer_cast<ControlPanel>(shared_from_this());
    auto block = [weak, work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    };
    if (delaySeconds > 0) DispatchQueue::main()->asyncAfter(delaySeconds, std::move(block));
    else DispatchQueue::main()->async(std::move(block));
}

// Gives the dictionary only when the notification's object is the uid of this panel's instrument;
// a missing conductor, a missing object or another uid gives none.
std::optional<ControlPanel::UserInfo> ControlPanel::userInfoIfOwnInstrument(const Notification& notification) const {
    if (!conductor) return std::nullopt;
    const auto* object = notification.objectAs<std::string>();
    if (!object || *object != conductor->instrument->uid) return std::nullopt;
    return userInfoDictionary(notification.userInfo);
}

// The first matching type decides which setters run; a control of a type not named here is left
// unchanged.
void ControlPanel::showValue(ParameterController& control, float value) {
    if (auto* knob = dynamic_cast<MIDIKnob*>(&control)) {
        knob->setKnobValue(value);
        knob->setNeedsDisplay();
    } else if (auto* toggle = dynamic_cast<ValueToggleButton*>(&control)) {
        // ToggleSwitchOrbel and SeqToggleSwitch: any value above 0 is on.
        toggle->setValue(value > 0 ? 1 : 0);
        toggle->setSelected(value > 0);
        toggle->setNeedsDisplay();
    } else if (auto* label = dynamic_cast<StepParamLabel*>(&control)) {
        label->setValue(value);
    } else if (auto* button = dynamic_cast<ParameterTextButton*>(&control)) {
        button->setValue(value);
        // `setValue` is followed by the button's own update callback, which is handed the same
        // value.
        button->buttonUpdateCallback()(value);
    } else if (auto* picker = dynamic_cast<WaveformPicker*>(&control)) {
        picker->setValue(value);
        picker->setNeedsDisplay();
    }
}

// Goes through the whole list without stopping at a match, as one parameter may be bound to
// several controls.
void ControlPanel::showParameterValue(BaseParameter parameter, float value) {
    for (const auto& control : boundControls())
        if (control && boundParameter(*control) == parameter) showValue(*control, value);
}

void ControlPanel::receivedNotif(const Notification& notification) {
    const auto* normalized = notification.userInfoValue<float>(NotificationUserInfoKey::normalized);
    const auto* parameter = notification.userInfoValue<BaseParameter>(NotificationUserInfoKey::param);
    const auto* object = notification.objectAs<std::string>();
    if (!normalized || !parameter || !object) return;
    if (!conductor || *object != conductor->instrument->uid) return;
    // The refresh reads the LFO settings from the instrument and not from this notification. It
    // starts 0.1 seconds later, and `refreshLFOIndicators` then queues its work once more.
    if (*parameter == BaseParameter::lfo1Enable || *parameter == BaseParameter::lfo2Enable ||
        *parameter == BaseParameter::lfo2Mode)
        onMain([](ControlPanel& panel) { panel.refreshLFOIndicators(); }, 0.1);
    // Already on the main queue: the value is shown at once.
    showParameterValue(*parameter, *normalized);
}

void ControlPanel::lfoValueNotification(const Notification& notification) {
    const auto* normalized = notification.userInfoValue<float>(NotificationUserInfoKey::normalized);
    const auto* parameter = notification.userInfoValue<BaseParameter>(NotificationUserInfoKey::param);
    const auto* object = notification.objectAs<std::string>();
    if (!normalized || !parameter || !object) return;
    if (!conductor || *object != conductor->instrument->uid) return;
    showLFOValue(*parameter, *normalized);
}

void ControlPanel::showLFOValue(BaseParameter parameter, float value) {
    // Live values are shown for the second LFO only, and only on controls bound to one of its two
    // destinations.
    if (!conductor || !conductor->instrument->lfoData.isLFO2Enabled) return;
    const auto& instrument = *conductor->instrument;
    if (parameter != instrument.lfo2Dest1Param && parameter != instrument.lfo2Dest2Param) return;
    for (const auto& control : boundControls()) {
        if (!control || boundParameter(*control) != parameter) continue;
        if (auto* knob = dynamic_cast<ImageKnob*>(control.get())) {
            knob->setLfoValue(value);
            knob->setNeedsDisplay();
        } else if (auto* label = dynamic_cast<StepParamLabel*>(control.get())) {
            label->setLfoValue(value);
            label->updateLFOIndicator();
        }
    }
}

void ControlPanel::presetLoadedNotification(const Notification& notification) {
    const auto* object = notification.objectAs<std::string>();
    if (conductor && object && *object == conductor->instrument->uid) refreshLFOIndicators();
}

void ControlPanel::refreshControlValues() {
    for (const auto& control : boundControls()) {
        if (!control || !control->parameter()) continue;
        // The value is read now and shown in a later pass of the main queue. The block holds the
        // control weakly, so a control removed in between is skipped.
        const float value = currentValue(*control);
        std::weak_ptr<ParameterController> weak = control;
        DispatchQueue::main()->async([weak, value] {
            if (auto c = weak.lock()) showValue(*c, value);
        });
    }
}

// Shows the indicator only if the given LFO is enabled. A number other than 1 is taken as the
// second LFO. The indicator starts from the parameter's current value until LFO values arrive.
void ControlPanel::showLFOIndicator(ParameterController& control, int lfo) {
    if (!conductor) return;
    const LFOData& data = conductor->instrument->lfoData;
    if (!(lfo == 1 ? data.isLFO1Enabled : data.isLFO2Enabled)) return;
    const float value = currentValue(control);
    if (auto* knob = dynamic_cast<ImageKnob*>(&control)) {
        knob->setIsLFO(true);
        knob->indicatorView()->setHidden(false);
        knob->lfoLabel()->setHidden(false);
        knob->setLfoValue(value);
        knob->setNeedsDisplay();
    } else if (auto* label = dynamic_cast<StepParamLabel*>(&control)) {
        label->setIsLFO(true);
        label->lfoIndicatorLabel()->setHidden(false);
        label->lfoLabel()->setHidden(false);
        label->setLfoValue(value);
        label->updateLFOIndicator();
    }
}

void ControlPanel::refreshLFOIndicators() {
    if (!conductor) return;
    onMain([](ControlPanel& panel) {
        // Tested again inside the block, as the conductor may have been cleared while the work was
        // queued.
        if (!panel.conductor) return;
        const DvxInstrument& instrument = *panel.conductor->instrument;
        for (const auto& control : panel.boundControls()) {
            if (!control) continue;
            // Cleared first, so a control that stays a destination shows its indicator anew.
            if (auto* knob = dynamic_cast<ImageKnob*>(control.get())) {
                knob->setIsLFO(false);
                knob->indicatorView()->setHidden(true);
                knob->lfoLabel()->setHidden(true);
            } else if (auto* label = dynamic_cast<StepParamLabel*>(control.get())) {
                label->setIsLFO(false);
                label->lfoIndicatorLabel()->setHidden(true);
                label->lfoLabel()->setHidden(true);
            }
            const auto parameter = boundParameter(*control);
            if (!parameter) continue;
            // The two LFOs are tested separately, so a control that is a destination of both keeps
            // its indicator while either one is enabled.
            if (*parameter == instrument.lfo1Dest1Param || *parameter == instrument.lfo1Dest2Param)
                panel.showLFOIndicator(*control, 1);
            if (*parameter == instrument.lfo2Dest1Param || *parameter == instrument.lfo2Dest2Param)
                panel.showLFOIndicator(*control, 2);
        }
    });
}

void ControlPanel::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    for (const auto& control : boundControls()) {
        if (!control) continue;
        std::weak_ptr<ParameterController> weak = control;
        // The control stores this callback, so capturing the control strongly would make it own
        // itself and never be freed.
        control->setCallback([weak](double value) {
            auto c = weak.lock();
            if (!c) return;
            if (auto parameter = c->parameter(); parameter && parameter->param)
                parameter->param->setValue(static_cast<float>(value));
        });
    }
    refreshControlValues();
}

void ControlPanel::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    const auto controls = boundControls();
    // The knobs take their preset value from the parameters while `isLoaded` is false; later
    // appearances leave it as it is, so a value changed by hand does not become the preset value.
    if (!isLoaded)
        for (const auto& control : controls)
            if (auto* knob = dynamic_cast<Knob*>(control.get()); knob && control->parameter())
                knob->setPresetKnobValue(currentValue(*control));
    isLoaded = true;
    // A parameter bound to two controls is observed twice: each notification shows twice,
    // the same value both times.
    for (const auto& control : controls)
        if (const auto parameter = control ? boundParameter(*control) : std::nullopt)
            observe(std::string(identifier(*parameter)), &ControlPanel::receivedNotif);
    // Values are read after the parameter observers are in place: an earlier change is in the
    // value read, and a later one arrives as a notification.
    refreshControlValues();
    refreshLFOIndicators();
    observe(NotificationName::presetLoaded, &ControlPanel::presetLoadedNotification);
    observe(NotificationName::lfoValueChanged, &ControlPanel::lfoValueNotification);
}

void ControlPanel::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // Ends the registrations made in `viewDidAppear`, which makes them anew next time. The control
    // callbacks stay installed.
    stopObserving();
}

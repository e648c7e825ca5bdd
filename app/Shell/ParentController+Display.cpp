/*
 * Keeps the root screen's text line, tempo labels, keys and pads in step with the engine. Text
 * goes through updateDisplay, which stores the latest string under a mutex and queues at most one
 * block to show it. Parameter values also stamp lastDisplayTime_, and a single idle work item
 * brings the preset's name back once the values stop. addNotificationObservers connects the
 * notifications to their handlers; most handlers that read a value first check that the
 * notification carries this instrument's uid, and the MIDI echoes then move to the main queue.
 */
#include "app/Shell/ParentController.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/controls/SynthKeyboard.hpp"
#include "app/controls/TempoLabel.hpp"
#include "app/controls/TouchPoint.hpp"
#include "app/controls/ValueScaling.hpp"
#include "app/controls/VLVerticalPad.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/UILabel.hpp"

#include <chrono>
#include <cmath>

namespace {

// A plain tick count, so the time fits the atomic lastDisplayTime_. Readers rebuild the time point
// with LoopClock's own duration type, which keeps the units the same.
std::int64_t nowCount() {
    return LoopClock::now().time_since_epoch().count();
}

// Centres a pad's touch point at the height of `value` (0 at the bottom, 1 at the top), on the
// pad's vertical centre line.
void placeTouchPoint(VLVerticalPad& pad, double value) {
    const auto& point = pad.touchPointView();
    if (!point) return;
    const CGSize size = pad.bounds().size;
    // Screen y grows downwards, so the value is subtracted: on a pad 200 high, 0.75 lands at y 50.
    point->setCenter({size.width / 2, size.height - value * size.height});
}

} // namespace

void ParentController::updateDisplay(const std::string& text) {
    {
        // The text is stored before the flag is tested, so a block that is already queued will
        // find it.
        std::lock_guard lock(displayMutex_);
        pendingDisplayText_ = text;
    }
    // One queued block shows whatever text is latest when it runs, so a stream of values costs
    // one block per pass of the main queue.
    if (displayUpdateQueued_.exchange(true)) return;
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->showPendingDisplayText();
    });
}

void ParentController::showPendingDisplayText() {
    // Cleared before the text is read. A text that arrives from here on queues a new block;
    // cleared afterwards, a text stored in between could stay unshown until the next update.
    displayUpdateQueued_ = false;
    auto label = displayLabel.lock();
    std::lock_guard lock(displayMutex_);
    if (!label || label->text() == pendingDisplayText_) return;
    label->setText(pendingDisplayText_);
    label->setNeedsDisplay();
}

// Shows a value only for a parameter the conductor lists; without a conductor, or for an unlisted
// address, the display stays as it is.
void ParentController::showParameterValue(BaseParameter address, float value) {
    const auto owner = conductor_;
    if (!owner) return;
    bool known = false;
    for (const auto& parameter : owner->allParameters()) known = known || (parameter && parameter->baseParameter == address);
    if (!known) return;
    std::string text = displayValue(address, value);
    // Looks at the time the delay itself holds, not at the value passed in: above 2.0 the text is
    // replaced.
    if (address == BaseParameter::delayTime && (*owner->instrument->delay)->time() > 2.0) text = "Max Time";
    updateDisplay(std::string(displayName(address)) + ": " + text);
    // Stamped before the pending flag is tested, so an idle item that is already waiting sees the
    // newer time and extends its wait.
    lastDisplayTime_.store(nowCount());
    // One idle work item at a time: a value shown while it waits moves it on instead of adding
    // another, so a stream of values keeps one pending item.
    if (!idleCheckPending_.exchange(true)) scheduleIdleCheck(kPresetNameReturnSeconds);
}

// The block queues itself again for the time still missing. If the return time is R and values are
// shown at 0 s and 1 s, the check at R finds the name due at R + 1 and waits one more second.
void ParentController::scheduleIdleCheck(double delaySeconds) {
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    DispatchQueue::main()->asyncAfter(delaySeconds, [weak, owner = conductor_] {
        auto self = weak.lock();
        if (!self) return;
        const auto shownAt = LoopClock::time_point(LoopClock::time_point::duration(self->lastDisplayTime_.load()));
        const auto due = LoopClock::deadline(shownAt, kPresetNameReturnSeconds);
        const auto now = LoopClock::now();
        if (now < due) {
            self->scheduleIdleCheck(std::chrono::duration<double>(due - now).count());
            return;
        }
        // Cleared once the wait is over, so the next value shown can start a new idle item.
        self->idleCheckPending_ = false;
        self->showPresetNameIfIdle();
    });
}

// Checks the idle time again with its own limit and leaves the display alone if the last value is
// too recent. Without a conductor or a current preset it shows a fixed title.
void ParentController::showPresetNameIfIdle() {
    const auto shownAt = LoopClock::time_point(LoopClock::time_point::duration(lastDisplayTime_.load()));
    if (LoopClock::deadline(shownAt, kPresetNameIdleSeconds) >= LoopClock::now()) return;
    const auto owner = conductor_;
    updateDisplay(owner && owner->currentPreset ? owner->currentPreset->name : std::string("Primara Pixtorn"));
}

// Splits the tempo over two labels. At 120.7 the main label's text is set to 120, with the
// fraction cut off, and its value to 121, rounded. Without a conductor the text is 0 and the value
// 10.
void ParentController::updateTempoDisplay() {
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        const auto owner = self->conductor_;
        const double tempo = owner ? owner->instrument->seq.tempo.load() : 0;
        if (auto label = self->tempoLabel.lock()) {
            label->setText(std::to_string(static_cast<std::int64_t>(tempo)));
            label->setValue(owner ? std::round(tempo) : 10);
        }
        if (auto tenths = self->tempoDecimalLabel.lock()) {
            const std::int64_t digit = owner ? ValueScaling::roundedTenthsDigit(tempo) : 0;
            // A whole tempo hides the tenths label. Without a conductor the label stays visible
            // and reads 0.
            tenths->setHidden(owner && digit == 0);
            tenths->setText(std::to_string(digit));
        }
        if (owner) owner->updateTempoSyncedRates();
    });
}

void ParentController::updateSequencerDisplays() {
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) {
            // Queues a block of its own, so the tempo labels change one pass of the main queue
            // after the sequencer toggle.
            self->updateTempoDisplay();
            self->updateSequencerToggle();
        }
    });
}

// Calling this again adds a second set of observers, since nothing here removes the first, and the
// handlers would then run twice per notification.
void ParentController::addNotificationObservers() {
    const auto& center = LocalNotificationCenter::shared().center();
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    const auto observe = [&](const std::string& name, void (ParentController::*handler)(const Notification&)) {
        observers_.push_back(center->addObserver(name, [weak, handler](const Notification& n) {
            if (auto self = weak.lock()) ((*self).*handler)(n);
        }));
    };
    // Every parameter has its own notification name but shares one handler, which learns from the
    // user info which parameter it was.
    for (BaseParameter parameter : kBaseParameterAllCases) observe(std::string(identifier(parameter)), &ParentController::receivedNotif);
    observe(NotificationName::keyPressedViaMIDI, &ParentController::receivedNoteOn);
    observe(NotificationName::keyReleasedViaMIDI, &ParentController::receivedNoteOff);
    observe(NotificationName::modWheelViaMIDI, &ParentController::receivedModwheel);
    observe(NotificationName::pitchBendViaMIDI, &ParentController::receivedPitchbend);
    observe(NotificationName::presetLoaded, &ParentController::presetLoadedNotification);
    observe(NotificationName::midiKnobTouched, &ParentController::MIDIKnobTouched);
    observe(NotificationName::updateDisplay, &ParentController::receivedUpdateDisplay);
    observe(NotificationName::sequencerReboot, &ParentController::receivedSequencerReboot);
}

// Returns null unless the notification's object is this instrument's uid, which keeps out values
// posted for another instrument. The pointer leads into the notification and is valid only as long
// as that lives. A non-null result also means conductor_ is set, which receivedNotif relies on.
const NotificationUserInfo* ParentController::userInfoForInstrument(const Notification& notification) const {
    const auto* object = notification.objectAs<std::string>();
    if (!conductor_ || !object || *object != conductor_->instrument->uid) return nullptr;
    return &notification.userInfo;
}

void ParentController::receivedNotif(const Notification& notification) {
    const auto info = userInfoForInstrument(notification);
    if (!info) return;
    const auto normalized = info->find(NotificationUserInfoKey::normalized);
    const auto param = info->find(NotificationUserInfoKey::param);
    if (normalized == info->end() || param == info->end()) return;
    // The pointer form of any_cast gives null when the stored type differs, so a value posted as
    // double is ignored rather than converted.
    const auto* value = std::any_cast<float>(&normalized->second);
    const auto* parameter = std::any_cast<BaseParameter>(&param->second);
    if (!value || !parameter) return;
    const auto& owner = conductor_;
    // Values posted while the engine or a preset is still loading are dropped, so a load does not
    // run its parameters through the display.
    if (!owner->isFullyLoaded || !owner->isPresetLoaded.load()) return;
    switch (*parameter) {
    case BaseParameter::mainVolume: return;
    case BaseParameter::attack2:
    case BaseParameter::decay2:
    case BaseParameter::sustain2:
    case BaseParameter::release2:
        // While the envelope link is on, changes to the second set of envelope parameters are kept
        // off the display.
        if (owner->instrument->isADSRLinkEnabled > 0) return;
        break;
    default: break;
    }
    showParameterValue(*parameter, *value);
}

void ParentController::receivedUpdateDisplay(const Notification& notification) {
    if (const auto* text = notification.userInfoValue<std::string>(NotificationUserInfoKey::displayText))
        updateDisplay(*text);
}

void ParentController::MIDIKnobTouched(const Notification&) {
    updateDisplay("MIDI Learn: Move control on device");
}

void ParentController::receivedSequencerReboot(const Notification&) {
    updateSequencerDisplays();
}

// T must be exactly the type stored under the key, or nothing happens. The value is copied into
// the block because the notification may be gone when it runs. work is a plain function pointer,
// so the lambdas passed in cannot capture and get the screen as an argument.
template <class T>
void ParentController::echoOnMain(const Notification& notification, const std::string& key,
                                  void (*work)(ParentController&, T)) {
    // The echoes of incoming MIDI show in the standalone program only.
    if (deliverable != Deliverable::standalone) return;
    const auto info = userInfoForInstrument(notification);
    if (!info) return;
    const auto found = info->find(key);
    const T* value = found == info->end() ? nullptr : std::any_cast<T>(&found->second);
    if (!value) return;
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    DispatchQueue::main()->async([weak, work, v = *value] {
        if (auto self = weak.lock()) work(*self, v);
    });
}

void ParentController::receivedNoteOn(const Notification& notification) {
    echoOnMain<std::uint8_t>(notification, NotificationUserInfoKey::key, [](ParentController& self, std::uint8_t note) {
        // The key is pressed at 127 whatever velocity was played, since only the note number is
        // read from the notification.
        if (auto keyboard = self.keyboardView()) keyboard->pressAdded(note, 127, false);
    });
}

void ParentController::receivedNoteOff(const Notification& notification) {
    echoOnMain<std::uint8_t>(notification, NotificationUserInfoKey::key, [](ParentController& self, std::uint8_t note) {
        if (auto keyboard = self.keyboardView()) keyboard->pressRemoved(note, std::nullopt, false);
    });
}

void ParentController::receivedModwheel(const Notification& notification) {
    echoOnMain<std::uint8_t>(notification, NotificationUserInfoKey::modwheel, [](ParentController& self, std::uint8_t v) {
        auto pad = self.modWheelPad.lock();
        if (!pad) return;
        pad->setVerticalValue(v / 127.0);
        // Uses the value read back from the pad, so the touch point agrees with what the pad
        // holds. An incoming 127 is handed over as 1.0 and 0 as 0.
        placeTouchPoint(*pad, pad->verticalValue());
    });
}

void ParentController::receivedPitchbend(const Notification& notification) {
    echoOnMain<float>(notification, NotificationUserInfoKey::pitchBend, [](ParentController& self, float v) {
        // Moves only the touch point and leaves the pad's value alone. The bend is used directly
        // as a height, so 0.5 is the middle.
        if (auto pad = self.pitchPad.lock()) placeTouchPoint(*pad, v);
    });
}

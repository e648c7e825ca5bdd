/*
 * Wires the root screen's controls to their actions and carries those actions out. The controls
 * call closures that hold the screen weakly; the actions then drive the engine through conductor_,
 * open panels or change the display text. Panic and the end of a recording are spread over timed
 * blocks on the main queue, and each block looks up the screen and the conductor again when it
 * runs. Incoming controller messages also move to the main queue before they touch a knob. A
 * missing control or conductor makes the step that needs it a no-op.
 */
#include "app/Shell/ParentController.hpp"

#include "app/controls/MIDIKnob.hpp"
#include "app/controls/NavButton.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "app/controls/RecordButton.hpp"
#include "app/controls/StepLabel.hpp"
#include "app/controls/SynthKeyboard.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/controls/TempoLabel.hpp"
#include "app/controls/TopNavButton.hpp"
#include "app/controls/VLVerticalPad.hpp"

#include "framework/Common/Nodes/VLMixer.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/OSLog.hpp"
#include "app/PopUpControllers/AboutController.hpp"
#include "app/PopUpControllers/AboutLinks.hpp"
#include "platform/foundation/BuildSettings.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UIDevice.hpp"

#include <cmath>

namespace {

// Seconds from silencing the notes to clearing the delay. The header button's alert waits for this
// too, while the one from midiPanicButton comes up at once.
constexpr double kPanicCompletionSeconds = 0.5;
// Both this and kVolumeReturnSeconds count from the moment record() queues its blocks, not from
// one another: the recorder is toggled at 0.8 s and the volume returns at 1.1 s, 0.3 s later. Keep
// the second larger, or the output comes back before the recorder has been told to stop.
constexpr double kRecordStopSeconds = 0.8;
constexpr double kVolumeReturnSeconds = 1.1;
// Stands in when there was no conductor to read a volume from as the recording ended, but there is
// one when the volume is put back.
constexpr double kVolumeWithoutOwner = 0.8;

// Turns a button off: value 0, not selected.
template <class Button>
void turnOff(const std::shared_ptr<Button>& button) {
    if (!button) return;
    button->setValue(0);
    button->setSelected(false);
}

} // namespace

// Looks each control up once, so the controls have to exist by now; one that is missing is skipped
// and stays without a callback. The screen must already be owned by a shared_ptr, because
// shared_from_this() throws otherwise, which rules out a call from the constructor.
void ParentController::setupCallbacks() {
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    // A closure that holds the screen weakly and does nothing once it is gone.
    const auto bind = [weak](auto body) {
        // The open argument list lets one wrapper serve callbacks of different shapes: a single
        // double for the buttons, a double and two flags for the pitch pad's completion. The
        // locked pointer keeps the screen alive until body returns.
        return [weak, body](auto... args) {
            if (auto self = weak.lock()) body(*self, args...);
        };
    };
    // Uses bind by reference, so it must not outlive this function; the callbacks it returns hold
    // their own copies of the panel and the weak pointer.
    const auto showing = [&](ChildView panel) { return bind([panel](ParentController& s, double) { s.showChildPanel(panel); }); };

    if (auto b = mainButton.lock()) b->setCallback(showing(ChildView::mainView));
    if (auto b = pcmButton.lock()) b->setCallback(showing(ChildView::moreView));
    if (auto b = fxButton.lock()) b->setCallback(showing(ChildView::fxView));
    if (auto b = seqButton.lock()) b->setCallback(showing(ChildView::seqView));
    if (auto b = moreButton.lock()) b->setCallback(bind([](ParentController& s, double) { s.openMoreApps(); }));
    if (auto b = aboutButton.lock()) b->setCallback(showing(ChildView::aboutView));
    if (auto b = saveButton.lock())
        b->setCallback(bind([](ParentController& s, double) { s.performSegue("SegueToSave", &s); }));
    if (auto b = settingsButton.lock()) {
        b->setCallback(bind([](ParentController& s, double) {
            s.performSegue("SegueToSettingsPopOver", &s);
            // The button opens a popover and has no lasting state, so it goes back to off at once
            // instead of staying lit.
            turnOff(s.settingsButton.lock());
        }));
    }
    if (auto b = wheelsButton.lock()) b->setCallback(bind([](ParentController& s, double) { s.showModWheelSettings(); }));
    if (auto b = wheelsHeaderButton.lock()) {
        b->setCallback(bind([](ParentController& s, double) {
            if (auto button = s.wheelsHeaderButton.lock()) {
                turnOff(button);
                button->setBackgroundColor(headerButtonColor());
            }
            s.performSegue("SegueToMod", &s);
        }));
    }
    if (auto b = holdToggle.lock()) b->setCallback(bind([](ParentController& s, double v) { s.hold(v); }));
    if (auto b = recordButton.lock()) b->setCallback(bind([](ParentController& s, double v) { s.record(v); }));
    if (auto b = configureKeyboardButton.lock()) {
        b->setCallback(bind([](ParentController& s, double) {
            turnOff(s.configureKeyboardButton.lock());
            s.performSegue("SegueToKeySettingsPopOver", &s);
        }));
    }
    if (auto b = midiPanicButton.lock()) {
        // Takes the same steps as panic(), except that the alert does not wait for the delay to be
        // cleared; hence the false passed to scheduleDelayClear.
        b->setCallback(bind([](ParentController& s, double) {
            s.silence();
            if (s.conductor_) s.conductor_->instrument->seq.heldNotes.clear();
            s.scheduleDelayClear(false);
            s.presentPanicAlert();
        }));
    }
    if (auto b = panicHeaderButton.lock()) {
        b->setCallback(bind([](ParentController& s, double) {
            s.panic();
            if (auto button = s.panicHeaderButton.lock()) {
                turnOff(button);
                button->setBackgroundColor(headerButtonColor());
            }
        }));
    }
    if (auto b = midiLearnButton.lock()) {
        b->setCallback(bind([](ParentController& s, double) {
            // The mode comes from the button's selected state, not from the value passed in;
            // receivedMIDIController tests that same state.
            if (auto button = s.midiLearnButton.lock()) s.setLearnMode(button->isSelected());
        }));
    }
    if (auto pad = modWheelPad.lock()) {
        pad->setCallback(bind([](ParentController& s, double value) {
            // Maps the pad's 0 to 1 onto a 7-bit value, rounding down: 0.5 gives 63.5 and so 63,
            // and 127 is reached only at 1.0.
            if (s.conductor_) s.conductor_->applyModWheel(static_cast<std::uint8_t>(std::floor(value * 127)));
        }));
    }
    if (auto pad = pitchPad.lock()) {
        pad->setCallback(bind([](ParentController& s, double value) {
            if (s.conductor_) s.conductor_->applyPitchBend(static_cast<float>(value));
        }));
        // Letting go works in two stages. The end of the touch sends the pad back to its centre,
        // and the call that reports the reset as finished zeroes the engine's bend. resetFinished
        // is tested first, so a call with both flags set does not start another reset.
        pad->setCompletionHandler(bind([](ParentController& s, double, bool touchEnded, bool resetFinished) {
            if (!touchEnded && !resetFinished) return;
            if (resetFinished) {
                if (s.conductor_) {
                    s.conductor_->instrument->core->globalbend = 0;
                    s.conductor_->instrument->core->applyPitchOffsets();
                }
            } else if (auto p = s.pitchPad.lock()) {
                p->resetToPosition(0.5, 0.5);
            }
        }));
    }
    if (auto label = tempoLabel.lock()) {
        label->setCallback(bind([](ParentController& s, double value) { s.applyTempo(value); }));
        label->setTappedCallback(bind([](ParentController& s, double) { s.performSegue("SegueToTempo", nullptr); }));
    }
    if (auto label = octaveLabel.lock()) {
        label->setCallback(bind([](ParentController& s, double value) {
            auto keyboard = s.keyboardView();
            auto octave = s.octaveLabel.lock();
            if (!keyboard || !octave) return;
            keyboard->setFirstOctave(static_cast<int>(std::trunc(value)));
            // Reads the octave back from the keyboard, so the label follows what the keyboard
            // holds rather than what was asked for. A value of 3.7 is cut to 3, and if the
            // keyboard keeps 3 the label shows 1.
            octave->setText(std::to_string(keyboard->firstOctave() - 2));
        }));
    }
}

// Releases the on-screen keys and then the engine's notes; the first half works without a
// conductor. It leaves seq.heldNotes alone, so the panic paths empty that list themselves.
void ParentController::silence() {
    auto keyboard = keyboardView();
    if (keyboard) keyboard->allNotesOff();
    // One stop-all event instead of a stop per note: it releases every note on both layers
    // and cannot overflow the note queue, so no part of the panic is dropped.
    if (conductor_) conductor_->instrument->core->stopAllNotes();
}

// Flips the keyboard's own hold mode; the value passed in decides only whether the engine is
// silenced too. With the mode on and a value of 0, the mode goes off, the held keys are released
// and silence() stops the engine's notes.
void ParentController::hold(double value) {
    auto keyboard = keyboardView();
    if (!keyboard) return;
    const bool on = !keyboard->holdMode();
    keyboard->setHoldMode(on);
    if (!on) keyboard->allNotesOff();
    if (value == 0) silence();
}

void ParentController::panic() {
    silence();
    if (conductor_) conductor_->instrument->seq.heldNotes.clear();
    scheduleDelayClear(true);
}

// Does nothing if the screen is gone by then. If only the conductor is missing, the delay is
// skipped but the alert still appears.
void ParentController::scheduleDelayClear(bool thenAlert) {
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    DispatchQueue::main()->asyncAfter(kPanicCompletionSeconds, [weak, thenAlert] {
        auto self = weak.lock();
        if (!self) return;
        if (self->conductor_) (*self->conductor_->instrument->delay)->clear();
        if (thenAlert) self->presentPanicAlert();
    });
}

void ParentController::presentPanicAlert() {
    auto alert = UIAlertController::alertController("Midi Panic", "All notes have been turned off.",
                                                             UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::withTitle("Ok", UIAlertActionStyle::defaultStyle));
    present(alert, true);
}

// A value above 0 passes the request to the recorder and arms the conductor. Any other value runs
// the stop sequence: silence and mute on the next pass of the main queue, then the recorder, then
// the volume.
void ParentController::record(double value) {
    if (value > 0) {
        updateDisplay("Play note to start recording");
        if (conductor_ && conductor_->instrument->audioRecorder) conductor_->instrument->audioRecorder->toggleRecord(value);
        if (conductor_) conductor_->isRecordingArmed = true;
        return;
    }
    // Read before the first block sets the attenuator to 0. Read any later, the value put back
    // would be that 0 and the output would stay mute.
    const std::optional<double> volume =
        conductor_ ? std::optional<double>(conductor_->instrument->masterAttenuator->volume()) : std::nullopt;
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    auto main = DispatchQueue::main();
    main->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->silence();
        self->updateDisplay("Exporting the recording...");
        if (self->conductor_) {
            self->conductor_->instrument->masterAttenuator->setVolume(0);
            self->conductor_->isRecordingArmed = false;
        }
    });
    main->asyncAfter(kRecordStopSeconds, [weak, value] {
        auto self = weak.lock();
        if (self && self->conductor_ && self->conductor_->instrument->audioRecorder)
            self->conductor_->instrument->audioRecorder->toggleRecord(value);
    });
    main->asyncAfter(kVolumeReturnSeconds, [weak, volume] {
        auto self = weak.lock();
        if (!self || !self->conductor_) return;
        self->conductor_->instrument->masterAttenuator->setVolume(volume.value_or(kVolumeWithoutOwner));
        // Replaces the export message with the preset's name; with no current preset the message
        // stays until other text is shown.
        if (self->conductor_->currentPreset) self->updateDisplay(self->conductor_->currentPreset->name);
    });
}

void ParentController::setLearnMode(bool on) {
    for (const auto& knob : midiKnobs_) {
        knob->setMidiLearnMode(on);
        // The test keeps a repeated switch-on from adding a second hotspot to the same knob.
        if (on && !knob->hasHotSpot()) knob->addHotspot();
        if (!on) {
            // Switching off clears every knob, including one that was touched but got no
            // controller, so no knob is still waiting when learn mode next starts.
            if (const auto& hotspot = knob->hotspotView()) hotspot->removeFromSuperview();
            knob->setHasHotSpot(false);
            knob->setIsActive(false);
            knob->updateHotspot();
        }
    }
    if (on) {
        updateDisplay("MIDI Learn: Touch a knob to assign");
    } else {
        updateDisplay("MIDI Learn Off");
        // Saved on the way out, once the assignments made during learn mode are in place.
        updateAndSaveAppSettings();
    }
}

void ParentController::receivedMIDIController(std::uint8_t controller, std::uint8_t, std::uint8_t channel,
                                              std::optional<MIDIUniqueID>, std::uint64_t) {
    // The local copy keeps the conductor alive while its settings are read here.
    const auto owner = conductor_;
    if (!owner) return;
    // Outside omni mode only the chosen channel passes: with midiChannelIn at 2, a message on
    // channel 3 is dropped.
    if (!owner->omniMode.load() && channel != owner->midiChannelIn.load()) return;
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    DispatchQueue::main()->async([weak, controller] {
        auto self = weak.lock();
        if (!self) return;
        auto learn = self->midiLearnButton.lock();
        // Tested when the block runs, so a message still queued when learn mode is switched off
        // assigns nothing.
        if (!learn || !learn->isSelected()) return;
        for (const auto& knob : self->midiKnobs_) {
            if (!knob->isActive()) continue;
            // The list is replaced as a whole, so the MIDI thread reads either the old or the new one.
            if (auto parameter = knob->parameter()) parameter->midiControllers = {controller};
            // Ends the wait after one message. A moving control sends many, and the later ones
            // find no active knob until another is touched.
            knob->setIsActive(false);
            knob->updateHotspot();
        }
    });
}

void ParentController::showModWheelSettings() {
    turnOff(wheelsButton.lock());
    performSegue("SegueToMod", this);
}

// The plug-in shows an alert through the about panel, while other builds open a web page chosen by
// device: the pad idiom gets one path and every other idiom the phone path.
void ParentController::openMoreApps() {
    turnOff(moreButton.lock());
    if (deliverable == Deliverable::plugIn) {
        if (auto about = aboutController()) about->showStandaloneAppAlert("zidurovodo://item?id=" + BuildSettings::current().storeIdentifier);
        return;
    }
    const bool pad = UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
    const std::string page = BuildSettings::current().makersPage + (pad ? "/ipadapps" : "/iphoneapps");
    // Checked before the opener is used, so a build without a usable address shows a message
    // instead of ignoring the tap.
    if (!isOpenableWebPage(page)) return showMissingAddress(*this, kNoLinkAddress);
    if (urlOpener) urlOpener->open(page);
}

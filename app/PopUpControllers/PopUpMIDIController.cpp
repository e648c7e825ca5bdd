/*
 * Builds the settings pop-up in code, shows the current engine and settings state in it, and
 * carries the player's changes back. loadView creates the views, viewDidLoad styles them and
 * installs the callbacks, and viewWillAppear refreshes what may have changed since. A control's
 * callback leads to one handler, which usually changes the Conductor reached through the weak
 * delegate and then asks the delegate to save. The presenter has to set the channel and the
 * velocity taper before the view loads, because they are read into the controls only then.
 */
#include "app/PopUpControllers/PopUpMIDIController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/PopUpControllers/SleepSwitch.hpp"
#include "app/PopUpControllers/PopUpKit.hpp"
#include "app/controls/MIDICell.hpp"
#include "app/controls/MIDIKnob.hpp"
#include "app/controls/Stepper.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/controls/ToggleSwitch.hpp"
#include "app/presets/PresetsManager.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Internals/VLTry.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/Console.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UISegmentedControl.hpp"

#include <cmath>

double velocityTaperValue(VelocityTaper taper) noexcept {
    switch (taper) {
    case VelocityTaper::soft: return 0.4;
    case VelocityTaper::hard: return 4.0;
    case VelocityTaper::normal: break;
    }
    // Reached for `normal` and for a value outside the three cases, so callers always get a usable
    // taper.
    return 1.0;
}

// The borders lie halfway between neighbours, at 2.5 and about 0.7. A taper of 3.0 is 1.0 from
// hard and 2.0 from normal, so it is hard; exactly 2.5 is a tie and falls to normal; 0.6 is nearer
// 0.4 and is soft. NaN fails both comparisons and ends as soft.
VelocityTaper nearestVelocityTaper(double taper) noexcept {
    if (std::abs(taper - 4.0) < std::abs(taper - 1.0)) return VelocityTaper::hard;
    if (std::abs(taper - 1.0) < std::abs(taper - 0.4)) return VelocityTaper::normal;
    return VelocityTaper::soft;
}

// The MIDI input rows: the presenter's list, or else the engine's inputs. A tap opens or
// closes the input through the engine's MIDI object, so the check mark tells the truth.
class PopUpMIDIController::InputTableSource : public UITableViewDataSource, public UITableViewDelegate {
public:
    // weakOf goes through shared_from_this, so the controller must already be held by a shared_ptr
    // when the source is made.
    explicit InputTableSource(PopUpMIDIController& owner) : owner_(popupkit::weakOf(owner)) {}

    // The table gets no rows once the controller is gone, rather than a read through a dead owner.
    int numberOfRowsInSection(UITableView&, int) override {
        const auto owner = owner_.lock();
        return owner ? static_cast<int>(owner->midiSources.size()) : 0;
    }

    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& table, const IndexPath& indexPath) override {
        auto cell = std::dynamic_pointer_cast<MIDICell>(table.dequeueReusableCell("MIDICell", indexPath));
        // A dequeued cell that is missing or of another class is replaced by a new one, so the
        // table always receives a MIDICell.
        if (!cell) cell = makeCell();
        const auto owner = owner_.lock();
        // The row is checked against the list as it is now; a row outside it returns the cell
        // without configuring it.
        if (owner && indexPath.row >= 0 && indexPath.row < static_cast<int>(owner->midiSources.size()))
            cell->configure(owner->midiSources[static_cast<std::size_t>(indexPath.row)]);
        return cell;
    }

    CGFloat heightForRowAt(UITableView&, const IndexPath&) override { return 44; }

    void didSelectRowAt(UITableView& table, const IndexPath& indexPath) override {
        table.deselectRow(indexPath, false);
        const auto cell = std::dynamic_pointer_cast<MIDICell>(table.cellForRow(indexPath));
        if (cell && cell->currentInput()) {
            const auto& input = cell->currentInput();
            // The flag is flipped before applyInputState, which reads the new value to choose: a
            // closed input becomes open here and is then opened in the engine.
            input->isOpen = !input->isOpen;
            if (const auto owner = owner_.lock()) owner->applyInputState(*input);
        }
        // Reloading comes last, so the rows are drawn from the flags as they stand after the
        // change.
        table.reloadData();
    }

    // Static, so that the table's registered factory can build cells without a controller or a
    // source; cellForRowAt uses it as its fallback.
    static std::shared_ptr<MIDICell> makeCell() {
        auto cell = UIView::create<MIDICell>(CGRect(0, 0, 300, 44));
        auto label = popupkit::addLabel(*cell, CGRect(16, 0, 240, 44), "", 15);
        // 187 / 255 is 0.733, the same grey as the unselected segment titles.
        label->setTextColor(UIColor(187 / 255.0, 187 / 255.0, 187 / 255.0));
        cell->setCellLabel(label);
        // Fully transparent, so the table's own dark background shows through the row.
        cell->setBackgroundColor(UIColor(0, 0, 0, 0));
        return cell;
    }

private:
    // Weak because the controller owns this source through tableSource_; a strong pointer back
    // would keep both alive for good.
    std::weak_ptr<PopUpMIDIController> owner_;
};

// Lays out two columns, the MIDI controls from x = 20 and the remaining settings from x = 340. The
// outlets are weak, so a view lives only as long as its parent holds it, and the local `root`
// holds the whole tree until setView takes it over.
void PopUpMIDIController::loadView() {
    auto root = UIView::create(CGRect(0, 0, 660, 330));
    root->setBackgroundColor(UIColor::white(0.1));
    auto& r = *root;
    channelLabel_ = popupkit::addLabel(r, CGRect(20, 14, 300, 24), "", 16);
    channelStepper_ = popupkit::add<Stepper>(r, CGRect(20, 44, 109, 37));
    auto reset = popupkit::add<SynthUIButton>(r, CGRect(150, 44, 160, 37));
    reset->setTitle("Reset MIDI Learn", UIControlStateNormal);
    resetButton_ = reset;
    auto table = popupkit::add<UITableView>(r, CGRect(20, 96, 290, 168));
    table->setBackgroundColor(UIColor::white(0.133));
    table->registerCell("MIDICell", [](const std::string&) { return InputTableSource::makeCell(); });
    inputTable_ = table;
    auto tips = popupkit::add<SynthUIButton>(r, CGRect(20, 276, 290, 37));
    tips->setTitle("MIDI Tips", UIControlStateNormal);
    midiTipsButton_ = tips;

    popupkit::addLabel(r, CGRect(340, 14, 200, 24), "Don't Sleep", 16);
    sleepToggle_ = popupkit::add<ToggleSwitch>(r, CGRect(560, 12, 80, 30));
    // This label is kept as an outlet, unlike the other captions, because it is hidden together
    // with its switch.
    energyLabel_ = popupkit::addLabel(r, CGRect(340, 54, 200, 24), "Background Audio", 16);
    backgroundAudioToggle_ = popupkit::add<ToggleSwitch>(r, CGRect(560, 52, 80, 30));
    auto restore = popupkit::add<SynthUIButton>(r, CGRect(340, 94, 300, 37));
    restore->setTitle("Restore Factory Presets", UIControlStateNormal);
    restoreFactoryPresets_ = restore;
    popupkit::addLabel(r, CGRect(340, 146, 300, 22), "Buffer Size", 15);
    // The order of the titles is part of the logic: index + 5 is the stored raw value, and 2 to
    // that power is the title. Index 0 gives 5 and 32 samples, index 5 gives 10 and 1024.
    bufferSize_ = popupkit::addSegments(r, CGRect(340, 172, 300, 34), {"32", "64", "128", "256", "512", "1024"},
                                        [weak = popupkit::weakOf(*this)] {
                                            if (auto self = weak.lock()) self->bufferSizeChanged();
                                        });
    popupkit::addLabel(r, CGRect(340, 220, 300, 22), "Velocity Curve", 15);
    // The positions must stay soft 0, normal 1, hard 2, since both viewDidLoad and
    // velocityTaperChanged rely on them. The closure holds the controller weakly because the
    // controller owns the view tree that the control sits in.
    velocityTaperSegment_ = popupkit::addSegments(r, CGRect(340, 246, 300, 34), {"Soft", "Normal", "Hard"},
                                                  [weak = popupkit::weakOf(*this)] {
                                                      if (auto self = weak.lock()) self->midiVelocityDidChange();
                                                  });
    setView(root);
}

void PopUpMIDIController::viewDidLoad() {
    UIViewController::viewDidLoad();
    popupkit::frameView(*view(), popupkit::popUpBorderGrey(), 2, 0);
    if (auto table = inputTable()) {
        table->setSeparatorColor(UIColor(0.369, 0.369, 0.388, 1));
        // The member keeps the source alive as long as the controller; one object answers both as
        // data source and as delegate.
        tableSource_ = std::make_shared<InputTableSource>(*this);
        table->setDataSource(tableSource_);
        table->setDelegate(tableSource_);
    }
    if (auto segments = bufferSizeSegmentedControl()) popupkit::styleSegments(*segments);
    if (auto segments = velocityTaperSegment()) popupkit::styleSegments(*segments);
    // Moves from the presenter's numbering to the displayed one: -1 (omni) becomes 0 and channel
    // index 0 becomes 1. channelChanged takes the 1 off again, so this step must run just once for
    // a value the presenter sets.
    userChannelIn += 1;
    if (auto stepper = channelStepper()) {
        // The maximum is set before the value, so that channel 16 is already in range when it
        // arrives.
        stepper->setMaxValue(16);
        stepper->setValue(userChannelIn);
    }
    updateChannelLabel();
    // The cast uses the enum's number as the segment index, so reordering the cases would select
    // the wrong segment.
    if (auto segments = velocityTaperSegment()) popupkit::selectSegment(*segments, static_cast<int>(velocityTaperSetting));
    // Installed after the stepper has its first value, so that filling it in does not go through
    // channelChanged to the engine.
    setupCallbacks();
}

void PopUpMIDIController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    refreshControls();
}

// Null when the delegate is gone or has no engine; callers have to check.
std::shared_ptr<Conductor> PopUpMIDIController::delegateConductor() const {
    const auto owner = delegate.lock();
    return owner ? owner->conductor() : nullptr;
}

// Without an engine the answer is false, so the pop-up then behaves as in the stand-alone app.
bool PopUpMIDIController::isPlugIn() const {
    const auto conductor = delegateConductor();
    return conductor && conductor->deliverable == Deliverable::plugIn;
}

void PopUpMIDIController::setupCallbacks() {
    const auto weak = popupkit::weakOf(*this);
    // Turns a member function into a control callback. The controls belong to the controller's
    // view tree, so the closure locks a weak pointer for each call and does nothing once the
    // controller is gone.
    const auto bind = [weak](void (PopUpMIDIController::*action)(double)) {
        return [weak, action](double value) {
            if (auto self = weak.lock()) ((*self).*action)(value);
        };
    };
    // The same for buttons, whose value carries no information and is dropped.
    const auto bindTap = [weak](void (PopUpMIDIController::*action)()) {
        return [weak, action](double) {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    if (auto c = channelStepper()) c->setCallback(bind(&PopUpMIDIController::channelChanged));
    if (auto c = resetButton()) c->setCallback(bindTap(&PopUpMIDIController::resetMIDILearn));
    if (auto c = midiTipsButton()) c->setCallback(bindTap(&PopUpMIDIController::showMIDITips));
    if (auto c = sleepToggle()) c->setCallback(bind(&PopUpMIDIController::dontSleepToggled));
    if (auto c = backgroundAudioToggle()) c->setCallback(bind(&PopUpMIDIController::backgroundAudioToggled));
    if (auto c = restoreFactoryPresets()) c->setCallback(bindTap(&PopUpMIDIController::confirmRestoreFactoryPresets));
}

void PopUpMIDIController::refreshControls() {
    // A list handed in by the presenter is left as it is. Otherwise the rows are copies of the
    // engine's inputs, which is why applyInputState has to write a changed flag back into the
    // engine's own list. Later refreshes keep the copies already made.
    if (midiSources.empty()) {
        if (const auto conductor = delegateConductor())
            for (const auto& input : conductor->midiInputs) midiSources.push_back(std::make_shared<MIDIInput>(input));
    }
    // isViewLoaded is asked first because view() would load the view on demand; the table is
    // reloaded only while it is on screen.
    if (isViewLoaded() && view()->window())
        if (auto table = inputTable()) table->reloadData();
    if (auto segments = bufferSizeSegmentedControl()) {
        // The reverse of the mapping in bufferSizeChanged: a raw value of 9 selects index 4,
        // titled 512.
        popupkit::selectSegment(*segments, VLSettings::bufferLength().rawValue() - 5);
        segments->setNeedsDisplay();
    }
    const bool plugIn = isPlugIn();
    if (auto toggle = sleepToggle()) {
        // A plug-in shows this switch as off whatever the idle timer says, matching
        // dontSleepToggled, which refuses the mode there.
        toggle->setIsOn(plugIn ? false : sleepswitch::isIdleTimerDisabled());
        toggle->setNeedsDisplay();
    }
    if (!plugIn) {
        if (auto toggle = backgroundAudioToggle()) {
            toggle->setIsOn(backgroundAudioEnabled);
            toggle->setNeedsDisplay();
        }
    }
    // Reads the state set just above, so a plug-in, where the switch is off, keeps the
    // background-audio row visible. With sleep prevented, the row is hidden.
    if (auto toggle = sleepToggle(); toggle && toggle->isOn()) {
        if (auto t = backgroundAudioToggle()) t->setAlpha(0);
        if (auto label = energyLabel()) label->setAlpha(0);
    }
}

void PopUpMIDIController::closeButton() { dismiss(true); }

void PopUpMIDIController::channelChanged(double value) {
    userChannelIn = static_cast<int>(value);
    updateChannelLabel();
    // Back to the delegate's numbering: 0 on the stepper is sent as -1 for omni, and 10 as 9.
    if (const auto owner = delegate.lock()) owner->applyMIDIChannel(userChannelIn - 1);
}

void PopUpMIDIController::updateChannelLabel() {
    if (auto label = channelLabel())
        label->setText(userChannelIn == 0 ? std::string("MIDI Channel In: Omni")
                                          : "MIDI Channel In: " + std::to_string(userChannelIn));
}

void PopUpMIDIController::bufferSizeChanged() {
    const auto segments = bufferSizeSegmentedControl();
    // A missing control counts as -1, which the range check below turns away like any other index
    // without a segment.
    const int index = segments ? popupkit::selectedSegment(*segments) : -1;
    if (index >= 0 && index <= 5)
        if (const auto length = VLSettings::BufferLength::fromRawValue(index + 5)) VLSettings::setBufferLength(*length);
    // Read back from the settings rather than taken from the index, so the audio session is asked
    // for the stored length even when no new one was chosen.
    const auto length = VLSettings::bufferLength();
    const double duration = length.duration();
    const auto requested = VLTry([&] { return AVAudioSession::sharedInstance()->setPreferredIOBufferDuration(duration); });
    // A refusal by the audio session is only logged; the chosen length stays in the settings and
    // is still saved below.
    if (!requested) {
        VLLog("VLSettings Error: Cannot set Preferred IOBufferDuration to " + platform::describeDouble(duration) +
              " ( = " + std::to_string(length.samplesCount()) + " samples)");
        VLLog("VLSettings Error: " + requested.error().localizedDescription() + ")");
    }
    if (const auto owner = delegate.lock()) owner->updateAndSaveAppSettings();
}

void PopUpMIDIController::midiVelocityDidChange() {
    if (auto segments = velocityTaperSegment()) velocityTaperChanged(popupkit::selectedSegment(*segments));
}

void PopUpMIDIController::velocityTaperChanged(int segment) {
    // Any index other than 0 and 2, including no selection, counts as normal. The field is updated
    // even when there is no delegate to pass it on to.
    velocityTaperSetting = segment == 0 ? VelocityTaper::soft : segment == 2 ? VelocityTaper::hard : VelocityTaper::normal;
    const auto owner = delegate.lock();
    if (!owner) return;
    // The engine is changed before the save, because the save copies the live state. Segment 2,
    // for example, sets a taper of 4.0 first.
    if (const auto conductor = owner->conductor()) conductor->setVelocityTaper(velocityTaperValue(velocityTaperSetting));
    owner->updateAndSaveAppSettings();
}

void PopUpMIDIController::resetMIDILearn() {
    if (const auto owner = delegate.lock()) {
        for (const auto& knob : owner->knobsForMIDILearn()) {
            if (!knob) continue;
            // An assignment is held in two places, the knob's controller number and its
            // parameter's list, so both are cleared.
            knob->setMidiCC(MIDILearnable::kNoController);
            if (const auto& spot = knob->hotspotView()) spot->setBackgroundColor(UIColor(0.871, 0.910, 0.918, 0.198));
            if (const auto parameter = knob->parameter()) parameter->midiControllers.clear();
        }
        // One save after the loop covers all the knobs.
        owner->updateAndSaveAppSettings();
    }
    if (auto button = resetButton()) {
        // The button starts an action and holds no setting, so it is put back to its off state.
        button->setValue(0);
        button->setSelected(false);
    }
    popupkit::presentAlert(*this, "MIDI Learn Reset", "All MIDI learn knob assignments have been removed.",
                           {{"Ok", popupkit::AlertAction::Style::standard, {}}});
}

void PopUpMIDIController::showMIDITips() {
    if (auto button = midiTipsButton()) {
        button->setValue(0);
        button->setSelected(false);
    }
    popupkit::performSegue(*this, "SegueToMIDITips");
}

// Asks isPlugIn before anything is changed, so in a plug-in the idle timer is left alone and the
// player only gets the explanation.
void PopUpMIDIController::dontSleepToggled(double value) {
    if (isPlugIn()) {
        popupkit::presentAlert(*this, "Don't Sleep Mode", "This mode is only available in stand alone mode.",
                               {{"Ok", popupkit::AlertAction::Style::standard, {}}});
        return;
    }
    // The background-audio switch and its label go along because their visibility depends on this
    // mode.
    sleepswitch::toggled(*this, value, backgroundAudioToggle(), energyLabel());
}

void PopUpMIDIController::backgroundAudioToggled(double value) {
    // The battery warning appears only on switching on, and does not hold up the change, which is
    // applied below without waiting for Ok.
    if (value == 1)
        popupkit::presentAlert(*this, "Important",
                               "Background audio will drain the battery faster. Please turn off when not in use.",
                               {{"Ok", popupkit::AlertAction::Style::standard, {}}});
    const auto owner = delegate.lock();
    if (!owner) return;
    if (const auto conductor = owner->conductor()) conductor->backgroundAudioEnabled = value == 1;
    owner->updateAndSaveAppSettings();
}

// Nothing is restored here; only the second button's handler goes on to
// restoreFactoryPresetsConfirmed. The handler holds the controller weakly, so an answer given
// after it has gone has no effect.
void PopUpMIDIController::confirmRestoreFactoryPresets() {
    const auto weak = popupkit::weakOf(*this);
    popupkit::presentAlert(*this, "Restore Presets",
                           "Are you sure you want to restore the Factory Presets? Note: This will not overwrite your "
                           "custom created/named presets",
                           {{"Cancel", popupkit::AlertAction::Style::standard, [] { platform::print("User canceled"); }},
                            {"Okay! 👍🏼", popupkit::AlertAction::Style::standard, [weak] {
                                 if (auto self = weak.lock()) self->restoreFactoryPresetsConfirmed();
                             }}});
    // Put back whichever answer the player gives, since it does not wait for one.
    if (auto button = restoreFactoryPresets()) {
        button->setValue(0);
        button->setSelected(false);
    }
}

void PopUpMIDIController::restoreFactoryPresetsConfirmed() {
    platform::print("reset presets");
    const auto conductor = delegateConductor();
    // The engine's own preset list is preferred; the shared manager stands in when there is no
    // engine or it has no list.
    const auto manager = conductor && conductor->presetsList ? conductor->presetsList : PresetsManager::shared();
    if (manager->restoreFactoryPresets())
        popupkit::presentAlert(*this, "Presets Restored",
                               "The factory presets have been restored to their original settings.",
                               {{"Ok", popupkit::AlertAction::Style::standard, {}}});
    else
        popupkit::presentAlert(*this, "Presets Not Restored",
                               "The factory presets could not all be restored. Please try again.",
                               {{"Ok", popupkit::AlertAction::Style::standard, {}}});
}

void PopUpMIDIController::applyInputState(const MIDIInput& input) {
    const auto conductor = delegateConductor();
    if (!conductor) return;
    // Without a MIDI object no port is opened or closed, but the list below still records the
    // state.
    if (conductor->midi) {
        if (input.isOpen)
            conductor->midi->openInput(input.name);
        else
            conductor->midi->closeInput(input.name);
    }
    // Inputs are matched by name, so entries that share a name change together. This keeps the
    // engine's list in step with the row, which may be a copy, and a pop-up opened later starts
    // from the right state.
    for (auto& known : conductor->midiInputs)
        if (known.name == input.name) known.isOpen = input.isOpen;
}

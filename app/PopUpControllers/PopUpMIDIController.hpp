#pragma once

#include "app/Audio/MIDIInput.hpp"
#include "app/Audio/OSCWaveforms.hpp"

#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <cstdint>
#include <memory>
#include <vector>

class Conductor;
class MIDIKnob;
class Stepper;
class SynthUIButton;
class ToggleSwitch;
class UILabel;
class UISegmentedControl;
class UITableView;

// The engine's velocity taper of a case: 0.4, 1.0 or 4.0.
double velocityTaperValue(VelocityTaper taper) noexcept;
// The case nearest to an engine taper: `hard` when strictly nearer 4.0 than 1.0, else
// `normal` when strictly nearer 1.0 than 0.4, else `soft`.
VelocityTaper nearestVelocityTaper(double taper) noexcept;

// What the settings pop-up reaches of the root screen. Main thread.
class MIDISettingsPopOverDelegate {
public:
    virtual ~MIDISettingsPopOverDelegate() = default;
    // A negative channel turns omni mode on; 0 to 15 listen to that channel alone.
    virtual void applyMIDIChannel(int channel) = 0;
    // Copies the live state into the settings and writes "settings.json".
    virtual void updateAndSaveAppSettings() = 0;
    virtual std::shared_ptr<Conductor> conductor() const = 0;
    // The knobs that take part in MIDI learn (the root screen's `midiKnobs`).
    virtual std::vector<std::shared_ptr<MIDIKnob>> knobsForMIDILearn() const = 0;
};

// The settings pop-up: MIDI channel, the MIDI inputs, the MIDI-learn reset, the MIDI tips,
// the don't-sleep and background-audio switches, the factory-preset restore, the buffer
// size and the velocity taper. Every change goes at once to the engine or the framework's
// settings and then through the delegate into "settings.json"; closing undoes nothing.
// Main thread.
class PopUpMIDIController : public UIViewController {
public:
    std::weak_ptr<MIDISettingsPopOverDelegate> delegate;
    // The table's rows; the presenter may leave it empty, and the pop-up then lists the
    // engine's inputs.
    std::vector<std::shared_ptr<MIDIInput>> midiSources;
    // Set by the presenter as -1 (omni) or 0 to 15; from loading on 0 (omni) to 16.
    int userChannelIn = 1;
    bool backgroundAudioEnabled = false;
    VelocityTaper velocityTaperSetting = VelocityTaper::normal;

    // Outlets.
    std::shared_ptr<Stepper> channelStepper() const { return channelStepper_.lock(); }
    std::shared_ptr<UILabel> channelLabel() const { return channelLabel_.lock(); }
    std::shared_ptr<SynthUIButton> resetButton() const { return resetButton_.lock(); }
    std::shared_ptr<UITableView> inputTable() const { return inputTable_.lock(); }
    std::shared_ptr<SynthUIButton> midiTipsButton() const { return midiTipsButton_.lock(); }
    std::shared_ptr<ToggleSwitch> sleepToggle() const { return sleepToggle_.lock(); }
    std::shared_ptr<UILabel> energyLabel() const { return energyLabel_.lock(); }
    std::shared_ptr<ToggleSwitch> backgroundAudioToggle() const { return backgroundAudioToggle_.lock(); }
    std::shared_ptr<SynthUIButton> restoreFactoryPresets() const { return restoreFactoryPresets_.lock(); }
    std::shared_ptr<UISegmentedControl> bufferSizeSegmentedControl() const { return bufferSize_.lock(); }
    std::shared_ptr<UISegmentedControl> velocityTaperSegment() const { return velocityTaperSegment_.lock(); }

    // Actions.
    void closeButton();
    void bufferSizeChanged();
    void midiVelocityDidChange();

    void setupCallbacks();
    void refreshControls();
    void channelChanged(double value);
    void updateChannelLabel();
    void velocityTaperChanged(int segment);
    void resetMIDILearn();
    void showMIDITips();
    void dontSleepToggled(double value);
    void backgroundAudioToggled(double value);
    void confirmRestoreFactoryPresets();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    class InputTableSource;

    void restoreFactoryPresetsConfirmed();
    // Opens or closes the input through the engine's MIDI object and keeps the engine's list.
    void applyInputState(const MIDIInput& input);
    std::shared_ptr<Conductor> delegateConductor() const;
    bool isPlugIn() const;

    std::weak_ptr<Stepper> channelStepper_;
    std::weak_ptr<UILabel> channelLabel_;
    std::weak_ptr<SynthUIButton> resetButton_;
    std::weak_ptr<UITableView> inputTable_;
    std::weak_ptr<SynthUIButton> midiTipsButton_;
    std::weak_ptr<ToggleSwitch> sleepToggle_;
    std::weak_ptr<UILabel> energyLabel_;
    std::weak_ptr<ToggleSwitch> backgroundAudioToggle_;
    std::weak_ptr<SynthUIButton> restoreFactoryPresets_;
    std::weak_ptr<UISegmentedControl> bufferSize_;
    std::weak_ptr<UISegmentedControl> velocityTaperSegment_;
    std::shared_ptr<InputTableSource> tableSource_;
};

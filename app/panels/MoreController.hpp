#pragma once

#include "app/panels/ControlPanel.hpp"
#include "app/panels/PCMControllerDelegate.hpp"
#include "app/presets/SFZDefinition.hpp"

#include <memory>
#include <vector>

class ImageKnob;
class NSLayoutConstraint;
class OscWavePicker;
class PCMController;
class ParameterTextButton;
class ToggleSwitchOrbel;
class UILabel;

// The layers panel: for each of the two layers its sound (a button that opens the sound
// browser and arrows that step through the sounds), volume, semitones, fine tune, pan, the
// switch between sampler and oscillators and the oscillators' waveform and pulse width; the
// layer mix, both envelopes and the link of the second envelope to the first. Its view is
// built in code. Main thread.
class MoreController : public ControlPanel, public PCMControllerDelegate {
public:
    // Outlets.
    std::weak_ptr<ParameterTextButton> layer1SoundButton;
    std::weak_ptr<ImageKnob> layer1VolumeKnob;
    std::weak_ptr<ImageKnob> layer1SemiTuneKnob;
    std::weak_ptr<ImageKnob> layer1DetuneKnob;
    std::weak_ptr<ImageKnob> layer1PanKnob;
    std::weak_ptr<ToggleSwitchOrbel> layer1OscToggle;
    std::weak_ptr<ImageKnob> layer1PWMKnob;
    std::weak_ptr<OscWavePicker> layer1OscWavePicker;
    std::weak_ptr<ImageKnob> attackKnob;
    std::weak_ptr<ImageKnob> decayKnob;
    std::weak_ptr<ImageKnob> sustainKnob;
    std::weak_ptr<ImageKnob> releaseKnob;
    std::weak_ptr<UIView> layer1OscContainer;
    std::weak_ptr<UIView> layer1PWMContainer;
    std::weak_ptr<ParameterTextButton> layer2SoundButton;
    std::weak_ptr<ImageKnob> layer2VolumeKnob;
    std::weak_ptr<ImageKnob> layer2SemiTuneKnob;
    std::weak_ptr<ImageKnob> layer2DetuneKnob;
    std::weak_ptr<ImageKnob> layer2PanKnob;
    std::weak_ptr<ToggleSwitchOrbel> layer2OscToggle;
    std::weak_ptr<ImageKnob> layer2PWMKnob;
    std::weak_ptr<OscWavePicker> layer2OscWavePicker;
    std::weak_ptr<ImageKnob> attack2Knob;
    std::weak_ptr<ImageKnob> decay2Knob;
    std::weak_ptr<ImageKnob> sustain2Knob;
    std::weak_ptr<ImageKnob> release2Knob;
    std::weak_ptr<UIView> layer2OscContainer;
    std::weak_ptr<UIView> layer2PWMContainer;
    std::weak_ptr<ImageKnob> layerMixerKnob;
    std::weak_ptr<ToggleSwitchOrbel> adsrLinkToggle;
    std::weak_ptr<UILabel> labelRelease;
    std::shared_ptr<NSLayoutConstraint> mainLeftConstraint;
    std::shared_ptr<NSLayoutConstraint> mainRightConstraint;

    // The first-run tip was shown, or must not be.
    bool didShowTips = false;
    // The layer the sound browser was last opened for.
    int selectedLayer = 1;
    std::weak_ptr<PCMController> pcmControllerCache;
    // The sound list sorted by lower-cased name, rebuilt at each appearance.
    std::vector<SFZDefinition> sortedSFZs;

    // The cached sound browser, or a new one from the "PCMPanel" scene.
    std::shared_ptr<PCMController> pcmController();
    void assignParameters();
    void setUpSoundButtons();
    void setLayer1OscillatorsHidden(bool hidden);
    void setLayer2OscillatorsHidden(bool hidden);
    void setEnvelope2Dimmed(bool dimmed);
    void openSoundBrowser();
    void showTips();

    // Actions.
    void soundPickerOneTapped();
    void soundPickerTwoTapped();
    void layer1RightButton();
    void layer1LeftButton();
    void layer2RightButton();
    void layer2LeftButton();

    std::vector<std::shared_ptr<ParameterController>> boundControls() const override;
    void receivedNotif(const Notification& notification) override;
    void presetLoadedNotification(const Notification& notification) override;

    // PCMControllerDelegate.
    std::shared_ptr<Conductor> delegateConductor() const override { return conductor; }
    void closeSoundBrowser() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void stepSound(int layer, int direction);
};

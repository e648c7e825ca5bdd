#pragma once

#include "app/panels/ControlPanel.hpp"
#include "app/panels/LFOController.hpp"

#include <memory>

class ImageKnob;
class LFOWavePicker;
class NSLayoutConstraint;
class ParameterTextButton;
class StepParamLabel;
class Timer;
class ToggleSwitchOrbel;
class UIImageView;
class UILabel;

// The effects panel: LFO 2 (on/off, rate, amount, waveform, mode and its two destinations),
// the LFO snapback switch, the stereo delay, the quick global tuning and the phaser. Picking
// an LFO 2 destination opens the LFO panel over it; a small fox shows whether the sequencer
// holds notes. Its view is built in code. Main thread.
class FXController : public ControlPanel, public LFOControllerDelegate {
public:
    // Outlets.
    std::weak_ptr<ToggleSwitchOrbel> phaserToggle;
    std::weak_ptr<ImageKnob> phaserSpeedKnob;
    std::weak_ptr<ImageKnob> phaserFeedbackKnob;
    std::weak_ptr<ImageKnob> phaserNotchKnob;
    std::weak_ptr<ToggleSwitchOrbel> lfo2Toggle;
    std::weak_ptr<ImageKnob> lfo2RateKnob;
    std::weak_ptr<ImageKnob> lfo2AmountKnob;
    std::weak_ptr<LFOWavePicker> lfo2WavePicker;
    std::weak_ptr<StepParamLabel> lfoModeStepper;
    std::weak_ptr<ToggleSwitchOrbel> delayToggle;
    std::weak_ptr<ImageKnob> delayTimeKnob;
    std::weak_ptr<ImageKnob> delayFeedbackKnob;
    std::weak_ptr<ImageKnob> delayMixKnob;
    std::weak_ptr<ImageKnob> globalTuningKnob;
    std::weak_ptr<ToggleSwitchOrbel> snapbackToggle;
    std::weak_ptr<ParameterTextButton> lfo2Dest1Button;
    std::weak_ptr<ParameterTextButton> lfo2Dest2Button;
    std::weak_ptr<UIView> lfo2WaveContainer;
    std::weak_ptr<UIImageView> walkImage;
    std::weak_ptr<UIImageView> runImage;
    std::weak_ptr<UIImageView> stopImage;
    std::weak_ptr<UIView> topDivider1;
    std::weak_ptr<UIView> topDivider2;
    std::shared_ptr<NSLayoutConstraint> topConstraint;

    // The steps of the LFO 2 mode.
    const ClosedRange<double> lfoModeRange{0, 2};
    // The LFO slot the LFO panel edits: 1 for LFO 2's first destination, 2 for its second.
    int selectedLFO = 1;
    std::shared_ptr<Timer> animationTimer;
    std::weak_ptr<LFOController> lfoControllerCache;

    // The cached LFO panel, or a new one from the "LFODestination" scene.
    std::shared_ptr<LFOController> lfoController();
    void startAnimationTimer();
    void bindParameters();
    void showLFOController();
    void installDestinationButtonUpdates();
    void updateLFO2DestinationTitles();
    void stepLFOMode(double to);
    // One tick of the fox animation.
    void updateFoxAnimation();
    // Gives the destination buttons back their own text size after a pass that sized every label.
    void keepDestinationFonts();

    // Actions.
    void lfo2Dest1Tapped();
    void lfo2Dest2Tapped();
    void minusLFOModeTouchDown();
    void plusLFOModeTouchDown();

    std::vector<std::shared_ptr<ParameterController>> boundControls() const override;
    void presetLoadedNotification(const Notification& notification) override;

    // LFOControllerDelegate.
    void didSelectLFODestination(BaseParameter destination, int lfoIndex) override;
    void closeLFOController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;
};

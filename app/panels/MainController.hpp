#pragma once

#include "app/panels/ControlPanel.hpp"

#include <memory>

class ImageKnob;
class NSLayoutConstraint;
class StepParamLabel;
class ToggleSwitchOrbel;
class UIImageView;
class UILabel;
class VLNodeFFTPlot;
class VLNodeOutputPlot;

// The main synth panel: master volume, bit crusher, limiter, filter, glide and mono,
// distortion, reverb, auto-pan and tremolo, a live waveform of the instrument's output that
// a tap switches between filled and outlined, and the current preset's description. Its view
// is built in code. Main thread.
class MainController : public ControlPanel {
public:
    // Outlets.
    std::weak_ptr<ImageKnob> mainVolumeKnob;
    std::weak_ptr<ToggleSwitchOrbel> crusherToggle;
    std::weak_ptr<ImageKnob> crusherAmountKnob;
    std::weak_ptr<ImageKnob> limiterLevelKnob;
    std::weak_ptr<ImageKnob> cutoffKnob;
    std::weak_ptr<ImageKnob> rezKnob;
    std::weak_ptr<ImageKnob> glideKnob;
    std::weak_ptr<ToggleSwitchOrbel> distortionToggle;
    std::weak_ptr<ImageKnob> distortionAmountKnob;
    std::weak_ptr<ToggleSwitchOrbel> verbToggle;
    std::weak_ptr<ImageKnob> verbSizeKnob;
    std::weak_ptr<ImageKnob> verbLoCutKnob;
    std::weak_ptr<ImageKnob> verbMixKnob;
    std::weak_ptr<ImageKnob> autoPanRateKnob;
    std::weak_ptr<ImageKnob> autoPanDepthKnob;
    std::weak_ptr<ImageKnob> tremoloRateKnob;
    std::weak_ptr<ImageKnob> tremoloDepthKnob;
    std::weak_ptr<ToggleSwitchOrbel> monoToggle;
    std::weak_ptr<UIView> fftContainer;
    std::weak_ptr<UIView> fftLinePlaceHolder;
    std::weak_ptr<UILabel> labelInfoTextDisplay;
    std::weak_ptr<UIImageView> logoImageInfoText;
    std::weak_ptr<UILabel> labelAutoPan;
    std::shared_ptr<NSLayoutConstraint> mainLeftConstraint;
    std::shared_ptr<NSLayoutConstraint> mainRightConstraint;
    std::weak_ptr<ToggleSwitchOrbel> legatoToggle;
    std::weak_ptr<StepParamLabel> bitRateStepParamLabel;

    // The waveform plot, made once.
    std::shared_ptr<VLNodeOutputPlot> outputPlot;
    bool didCreatePlot = false;
    bool isAudioPlotFilled = true;
    bool isFirstLoad = true;

    std::vector<std::shared_ptr<ParameterController>> boundControls() const override;
    void presetLoadedNotification(const Notification& notification) override;

    // Shows the current preset's description, or the logo, on the main queue.
    void updateInfoText();
    // Puts a waveform plot of the instrument's master amplifier into the plot area, once.
    void createOutputPlot();
    void bindParameters();
    void toggleAudioPlotFill();
    void pauseFFTPlot();
    void resumeFFTPlot();
    // The tap on the plot.
    void audioPlotToggled();
    void startFFTDisplay();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;

private:
    void withFFTPlot(std::function<void(VLNodeFFTPlot&)> work);
};

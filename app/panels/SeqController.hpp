#pragma once

#include "app/panels/ControlPanel.hpp"

#include "framework/Common/Internals/ClosedRange.hpp"

#include <array>
#include <memory>
#include <optional>
#include <vector>

class EasyTipView;
class ImageKnob;
class SeqToggleSwitch;
class StepParamLabel;
class ToggleSwitchOrbel;
class UIAlertController;
class UILabel;

// The step sequencer's panel: on/off, division, gate, the number of steps, the destination
// layer and each of the 16 steps' switch and offset in semitones; the lock and free-running
// switches, reset, and a typed entry of a step's offset. While shown it marks the step just
// played. Views are found by tag: step n's toggle 200 + n, plus button 300 + n, minus button
// 400 + n, offset label 500 + n. Its view is built in code. Main thread.
class SeqController : public ControlPanel {
public:
    static constexpr int kStepCount = 16;

    // Outlets.
    std::weak_ptr<ToggleSwitchOrbel> seqEnableToggle;
    std::weak_ptr<ImageKnob> seqDivisionKnob;
    std::weak_ptr<ImageKnob> seqGateKnob;
    std::weak_ptr<StepParamLabel> seqStepsStepper;
    std::weak_ptr<StepParamLabel> seqDestinationStepper;
    std::array<std::weak_ptr<StepParamLabel>, kStepCount> stepParamLabelOutlets;
    std::array<std::weak_ptr<SeqToggleSwitch>, kStepCount> stepToggleSwitchOutlets;
    std::weak_ptr<ToggleSwitchOrbel> lockSequenceToggle;
    std::weak_ptr<ToggleSwitchOrbel> freeRunningToggle;
    std::weak_ptr<UILabel> labelDivision;

    const ClosedRange<int> stepToggleTags{201, 216};
    const ClosedRange<int> stepUpTags{301, 316};
    const ClosedRange<int> stepDownTags{401, 416};
    const ClosedRange<int> stepLabelTags{501, 516};
    const ClosedRange<double> destinationRange{0, 2};
    const ClosedRange<double> totalStepsRange{1, 16};
    const ClosedRange<double> stepRange{-24, 24};
    // Every step toggle of the view tree, and the offset labels in step order, found when the view loads.
    std::vector<std::shared_ptr<SeqToggleSwitch>> stepToggles;
    std::vector<std::shared_ptr<StepParamLabel>> stepParamLabels;
    bool shownFreeRunningPopUp = false;
    bool shownLockPopUp = false;
    bool didShowTips = false;

    // Sets the step controls from the saved sequence after a preset load while the sequence is locked.
    void refreshStepControls();
    void bindParameters();
    void setDestination(double value);
    void clearStepToggleHighlights();
    void clearStepLabelHighlights();
    // Opens the typed entry of a step's offset (index 0 to 15).
    void showStepValueEntry(int index);
    void stepLabelTappedWithNotePosition(int index) { showStepValueEntry(index); }
    void showTips();

    // Actions (`sender` is the touched view).
    void resetTapped();
    void minusDestinationTouchDown();
    void plusDestinationTouchDown();
    void minusTotalStepsTouchDown();
    void plusTotalStepsTouchDown();
    void minusTouchDown(const UIView& sender);
    void plusTouchDown(const UIView& sender);

    // Beat notifications.
    void receivedSeqStopNotif(const Notification& notification);
    void receivedBeatOnNotif(const Notification& notification);
    void receivedBeatNotif(const Notification& notification);

    std::vector<std::shared_ptr<ParameterController>> boundControls() const override;
    void receivedNotif(const Notification& notification) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    // The index of the step just played that a beat notification of the panel's instrument
    // gives, or none for a foreign or malformed one or a step outside the 16.
    std::optional<int> playedStepIndex(const Notification& notification) const;
    void applyStepOffset(int index, double offset);
    std::vector<std::shared_ptr<EasyTipView>> tips_;
};

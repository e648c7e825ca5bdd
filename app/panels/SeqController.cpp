/*
 * Builds and runs a sixteen-step sequencer panel: loadView creates the controls, viewDidLoad sets
 * their ranges and callbacks, and viewDidAppear ties them to the conductor's parameters. Edits to
 * steps, pattern length and destination leave as values normalized over the control's range,
 * handed to that control's own callback. Sequencer notifications travel the other way and move the
 * highlight from step to step. Views and handlers find each other by tag: for step n, counted from
 * 1, the switch is 200 + n, plus is 300 + n, minus is 400 + n and the offset label is 500 + n. A
 * change to one of these bases must be repeated wherever it is subtracted.
 */
#include "app/panels/SeqController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/Extensions/FindSubviews.hpp"
#include "app/Extensions/UIConstants.hpp"
#include "app/controls/ImageKnob.hpp"
#include "app/controls/SeqToggleSwitch.hpp"
#include "app/controls/StepParamLabel.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/panels/PanelViews.hpp"

#include "platform/uikit/UIAlertController.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

using P = BaseParameter;
namespace pv = panel_views;

namespace {

// The resting and passed colours are backgrounds of a step's offset label, while the played colour
// is the border of a step's switch. The two kinds of highlight are set and cleared separately.
const UIColor kRestingLabel(34 / 255.0, 34 / 255.0, 36 / 255.0);
const UIColor kPassedLabel(55 / 255.0, 60 / 255.0, 67 / 255.0);
const UIColor kPlayedBorder(200 / 255.0, 200 / 255.0, 210 / 255.0);
const UIColor kEntryTint(26 / 255.0, 71 / 255.0, 102 / 255.0);

// Maps the range's lower bound to 0 and its upper bound to 1; over -24 to 24, an offset of 0
// becomes 0.5. Nothing is clamped here, so a caller must bring the value into range first, and the
// range must not have zero width.
double normalizedOver(double value, const ClosedRange<double>& range) {
    return (value - range.lowerBound) / (range.upperBound - range.lowerBound);
}

// A typed offset: the whole text a finite decimal number, else none.
std::optional<double> typedNumber(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and skips neither leading blanks nor a plus sign, so " 5" and
    // "+5" are refused while "-3.5" is taken. It stops at the first character it can't use, which
    // is why the end has to be compared: "5x" parses as 5 but stops early.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // "inf" and "nan" parse without an error, so they need the separate finite test.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The views of the panel that have no outlet, placed by the compact arrangement.
struct CompactSeqViews {
    // loadView copies this struct into the closure that lays out the panel. The pointers are weak
    // so that the closure doesn't keep the views alive.
    std::weak_ptr<UIView> stepsCaption, stepsMinus, stepsPlus, destinationCaption, destinationMinus, destinationPlus,
        reset;
    struct Step {
        std::weak_ptr<UIView> caption, plus, minus;
    };
    std::array<Step, SeqController::kStepCount> steps;
};

// The compact arrangement, in a panel `width` points wide: the sequencer's settings side by
// side in a low box, the sixteen steps' columns below it.
void arrangeCompact(const SeqController& panel, const CompactSeqViews& views, pv::Arrangement& arrangement,
                    CGFloat width) {
    constexpr CGFloat kMargin = 16, kTopHeight = 64, kStepsTop = 70, kStepsHeight = 108, kKnob = 30;
    // The margins are taken off both sides, and a panel narrower than the two together gets a
    // width of 0 rather than a negative one.
    const CGFloat inner = std::max<CGFloat>(0, width - 2 * kMargin);
    // The boxes have no outlet, so each is reached as the superview of a control that loadView put
    // in it.
    const auto top = panel.seqEnableToggle.lock()->superview();
    arrangement.place(top, CGRect(kMargin, 2, inner, kTopHeight));
    // The heading is taken to be the box's first subview. loadView must therefore go on adding the
    // title before anything else in the top box.
    arrangement.place(top->subviews().front(), CGRect(8, 6, 76, 16));
    arrangement.placeWithCaption(panel.seqEnableToggle.lock(), CGRect(14, 26, pv::kCompactSwitchSize.width, 20));
    arrangement.place(panel.labelDivision.lock(), CGRect(92, 4, 110, 14));
    arrangement.placeWithCaption(panel.seqDivisionKnob.lock(), CGRect(106, 18, kKnob, kKnob));
    arrangement.placeWithCaption(panel.seqGateKnob.lock(), CGRect(162, 18, kKnob, kKnob));
    pv::arrangeStepper(arrangement, views.stepsCaption.lock(), views.stepsMinus.lock(), panel.seqStepsStepper.lock(),
                       views.stepsPlus.lock(), {216, 26}, 26, 60);
    pv::arrangeStepper(arrangement, views.destinationCaption.lock(), views.destinationMinus.lock(),
                       panel.seqDestinationStepper.lock(), views.destinationPlus.lock(), {346, 26}, 26, 94);
    arrangement.placeWithCaption(panel.lockSequenceToggle.lock(), CGRect(522, 26, pv::kCompactSwitchSize.width, 20));
    arrangement.placeWithCaption(panel.freeRunningToggle.lock(), CGRect(592, 26, pv::kCompactSwitchSize.width, 20));
    arrangement.place(views.reset.lock(), CGRect(662, 23, 100, 26));

    const auto steps = panel.stepToggleSwitchOutlets[0].lock()->superview();
    arrangement.place(steps, CGRect(kMargin, kStepsTop, inner, kStepsHeight));
    // Rounding down keeps the columns on whole points and inside the box. A panel 812 wide has
    // inner 780, so the pitch is 768 / 16 = 48 and each column is 44 wide with a gap of 4.
    const CGFloat pitch = std::floor((inner - 12) / SeqController::kStepCount);
    const CGFloat column = pitch - 4;
    for (std::size_t i = 0; i < views.steps.size(); ++i) {
        const CGFloat x = 6 + static_cast<CGFloat>(i) * pitch;
        arrangement.place(views.steps[i].caption.lock(), CGRect(x, 1, column, 14));
        // The switch keeps its size of 26 and is centred in the column: with a column of 44 it
        // starts 9 points in. The rows below it end at 87 + 18 = 105, within the box's height of
        // 108.
        arrangement.place(panel.stepToggleSwitchOutlets[i].lock(), CGRect(x + (column - 26) / 2, 16, 26, 26));
        arrangement.place(views.steps[i].plus.lock(), CGRect(x + 4, 45, column - 8, 18));
        arrangement.place(panel.stepParamLabelOutlets[i].lock(), CGRect(x, 65, column, 20));
        arrangement.place(views.steps[i].minus.lock(), CGRect(x + 4, 87, column - 8, 18));
    }
}

// The low arrangement, in a panel of `size`: the settings side by side in a low box, each
// switch over its caption and each stepper under its own, and the sixteen steps below it in two
// rows of eight, each step's number, switch and offset stepper side by side.
void arrangeLow(const SeqController& panel, const CompactSeqViews& views, pv::Arrangement& arrangement, CGSize size) {
    constexpr CGFloat kMargin = 16, kTopHeight = 44, kKnob = 26, kCaption = 12, kStepHeight = 24;
    const CGFloat inner = std::max<CGFloat>(0, size.width - 2 * kMargin);
    const auto top = panel.seqEnableToggle.lock()->superview();
    arrangement.place(top, CGRect(kMargin, 2, inner, kTopHeight));
    arrangement.place(top->subviews().front(), CGRect(8, 3, 84, 16));
    // Finds a switch's caption as the subview that directly follows it in the top box, so the
    // order in which views are added matters. If nothing follows, only the switch is placed.
    const auto switchWithCaption = [&](const std::shared_ptr<UIView>& toggle, CGFloat x) {
        arrangement.place(toggle, CGRect(x, 4, pv::kCompactSwitchSize.width, 20));
        const auto& siblings = top->subviews();
        if (const auto it = std::find(siblings.begin(), siblings.end(), toggle);
            it != siblings.end() && std::next(it) != siblings.end())
            arrangement.place(*std::next(it), CGRect(x - 8, 26, pv::kCompactSwitchSize.width + 16, 14));
    };
    // "Seq On" stands below the heading, beside its switch.
    arrangement.place(panel.seqEnableToggle.lock(), CGRect(8, 21, pv::kCompactSwitchSize.width, 20));
    const auto& siblings = top->subviews();
    if (const auto it = std::find(siblings.begin(), siblings.end(), panel.seqEnableToggle.lock());
        it != siblings.end() && std::next(it) != siblings.end())
        arrangement.place(*std::next(it), CGRect(54, 24, 40, 14));
    // The division's caption before its two knobs, each knob over its caption.
    arrangement.place(panel.labelDivision.lock(), CGRect(100, 15, 56, 14));
    // The caption is wider than its knob by 9 points on each side. For the knob at 160 it starts
    // at 151, is 44 wide and runs from 29 to 41, inside the box's height of 44.
    for (auto [knob, x] : {std::pair{panel.seqDivisionKnob.lock(), 160.0}, std::pair{panel.seqGateKnob.lock(), 204.0}}) {
        arrangement.placeWithCaption(knob, CGRect(x, 2, kKnob, kKnob));
        if (const auto it = std::find(siblings.begin(), siblings.end(), knob);
            it != siblings.end() && std::next(it) != siblings.end())
            arrangement.place(*std::next(it), CGRect(x - 9, 2 + kKnob + 1, kKnob + 18, kCaption));
    }
    pv::arrangeStepper(arrangement, views.stepsCaption.lock(), views.stepsMinus.lock(), panel.seqStepsStepper.lock(),
                       views.stepsPlus.lock(), {252, 17}, 26, 60);
    pv::arrangeStepper(arrangement, views.destinationCaption.lock(), views.destinationMinus.lock(),
                       panel.seqDestinationStepper.lock(), views.destinationPlus.lock(), {382, 17}, 26, 94);
    switchWithCaption(panel.lockSequenceToggle.lock(), 554);
    switchWithCaption(panel.freeRunningToggle.lock(), 614);
    // Keeps the button 8 points from the box's right edge, but never left of 670, where it would
    // run into the free-run switch. With inner 780 it starts at 682 and ends at 772.
    arrangement.place(views.reset.lock(), CGRect(std::max<CGFloat>(670, inner - 98), 9, 90, 26));

    const CGFloat stepsTop = 2 + kTopHeight + 2;
    const auto steps = panel.stepToggleSwitchOutlets[0].lock()->superview();
    // The steps' box takes the height left under the settings, less 2 points at the bottom. The
    // two rows need 53 points of it: the second starts at 29 and is 24 high.
    arrangement.place(steps, CGRect(kMargin, stepsTop, inner, std::max<CGFloat>(0, size.height - stepsTop - 2)));
    constexpr std::size_t kPerRow = SeqController::kStepCount / 2;
    const CGFloat pitch = std::floor((inner - 12) / kPerRow);
    // The 72 points are what a step needs besides its value: 56 before it, 14 for the plus button
    // and 2 of gap. A pitch of 96 leaves 24 for the value, and a narrower one never takes it below
    // 20.
    const CGFloat valueWidth = std::max<CGFloat>(20, pitch - 72);
    for (std::size_t i = 0; i < views.steps.size(); ++i) {
        // The remainder picks the column and the quotient the row. Step 9 has i = 8, so it goes
        // back to x = 6 and down to y = 3 + 26 = 29.
        const CGFloat x = 6 + static_cast<CGFloat>(i % kPerRow) * pitch;
        const CGFloat y = 3 + static_cast<CGFloat>(i / kPerRow) * (kStepHeight + 2);
        arrangement.place(views.steps[i].caption.lock(), CGRect(x, y + 5, 14, 14));
        arrangement.place(panel.stepToggleSwitchOutlets[i].lock(), CGRect(x + 14, y, kStepHeight, kStepHeight));
        arrangement.place(views.steps[i].minus.lock(), CGRect(x + 40, y + 1, 14, kStepHeight - 2));
        arrangement.place(panel.stepParamLabelOutlets[i].lock(), CGRect(x + 55, y + 1, valueWidth, kStepHeight - 2));
        arrangement.place(views.steps[i].plus.lock(), CGRect(x + 56 + valueWidth, y + 1, 14, kStepHeight - 2));
    }
}

} // namespace

// The lock and free-run switches are left out because they stand for no parameter here;
// viewDidLoad gives them callbacks of their own. The outlets are weak, so the entries are null
// once the views are gone.
std::vector<std::shared_ptr<ParameterController>> SeqController::boundControls() const {
    std::vector<std::shared_ptr<ParameterController>> controls{seqEnableToggle.lock(), seqDivisionKnob.lock(),
                                                               seqGateKnob.lock(), seqStepsStepper.lock(),
                                                               seqDestinationStepper.lock()};
    for (const auto& label : stepParamLabelOutlets) controls.push_back(label.lock());
    for (const auto& toggle : stepToggleSwitchOutlets) controls.push_back(toggle.lock());
    return controls;
}

void SeqController::bindParameters() {
    // Without a conductor each control is given a null parameter, so the method can run before one
    // is set. It runs again at each appearance, which picks up a conductor that arrived in
    // between.
    const auto parameter = [&](P p) { return conductor ? conductor->parameter(p) : nullptr; };
    seqEnableToggle.lock()->setParameter(parameter(P::seqEnable));
    seqDivisionKnob.lock()->setParameter(parameter(P::seqDivision));
    seqGateKnob.lock()->setParameter(parameter(P::seqGate));
    seqStepsStepper.lock()->setParameter(parameter(P::seqTotalSteps));
    seqDestinationStepper.lock()->setParameter(parameter(P::seqDestination));
    // Relies on the sixteen offset parameters having consecutive raw values in step order, and
    // likewise the sixteen toggles: i = 4 gives the first raw value plus 4, which is step 5.
    // Inserting an enumerator inside either run would bind steps to the wrong parameter.
    for (int i = 0; i < kStepCount; ++i) {
        stepParamLabelOutlets[i].lock()->setParameter(
            parameter(static_cast<P>(rawValue(P::seqStep1Offset) + i)));
        stepToggleSwitchOutlets[i].lock()->setParameter(
            parameter(static_cast<P>(rawValue(P::seqStep1Toggle) + i)));
    }
}

void SeqController::loadView() {
    auto root = pv::panelRootView();
    setView(root);
    // The button closures hold the controller weakly, since it owns the view tree that owns the
    // buttons and a strong pointer would close a cycle. shared_from_this needs a shared_ptr to own
    // the controller already, so this can't run from its constructor.
    std::weak_ptr<SeqController> weak = std::static_pointer_cast<SeqController>(shared_from_this());
    const auto act = [weak](void (SeqController::*action)()) {
        return [weak, action](UIButton&) {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    // Passes the pressed button on, because one method serves the plus or minus buttons of all
    // sixteen steps and reads the step from the sender's tag.
    const auto actOnSender = [weak](void (SeqController::*action)(const UIView&)) {
        return [weak, action](UIButton& sender) {
            if (auto self = weak.lock()) ((*self).*action)(sender);
        };
    };

    CompactSeqViews compact;
    auto top = pv::addBox(*root, CGRect(16, 12, 992, 120));
    pv::addTitle(*top, CGRect(12, 6, 120, 16), "SEQUENCER");
    seqEnableToggle = pv::addToggle(*top, CGRect(12, 40, 56, 26), "Seq On");
    seqDivisionKnob = pv::addKnob(*top, CGRect(96, 30, 60, 60), "Rate");
    labelDivision = pv::addCaption(*top, CGRect(86, 6, 80, 16), "DIVISION");
    seqGateKnob = pv::addKnob(*top, CGRect(190, 30, 60, 60), "Gate");

    compact.stepsCaption = pv::addCaption(*top, CGRect(280, 14, 150, 14), "Total Steps");
    compact.stepsMinus =
        pv::addButton(*top, CGRect(280, 40, 30, 30), "-", act(&SeqController::minusTotalStepsTouchDown), true);
    seqStepsStepper = pv::addStepLabel(*top, CGRect(316, 40, 78, 30));
    compact.stepsPlus =
        pv::addButton(*top, CGRect(400, 40, 30, 30), "+", act(&SeqController::plusTotalStepsTouchDown), true);

    compact.destinationCaption = pv::addCaption(*top, CGRect(450, 14, 170, 14), "Destination");
    compact.destinationMinus =
        pv::addButton(*top, CGRect(450, 40, 30, 30), "-", act(&SeqController::minusDestinationTouchDown), true);
    seqDestinationStepper = pv::addStepLabel(*top, CGRect(486, 40, 98, 30));
    compact.destinationPlus =
        pv::addButton(*top, CGRect(590, 40, 30, 30), "+", act(&SeqController::plusDestinationTouchDown), true);

    lockSequenceToggle = pv::addToggle(*top, CGRect(660, 40, 56, 26), "Lock Seq");
    freeRunningToggle = pv::addToggle(*top, CGRect(750, 40, 56, 26), "Free Run");
    compact.reset = pv::addButton(*top, CGRect(860, 38, 100, 30), "RESET", act(&SeqController::resetTapped));

    auto steps = pv::addBox(*root, CGRect(16, 142, 992, 246));
    for (int n = 1; n <= kStepCount; ++n) {
        // Columns are 61 points apart: step 16 starts at 12 + 15 * 61 = 927 and its caption ends
        // at 979, inside the box's width of 992.
        const CGFloat x = 12 + static_cast<CGFloat>(n - 1) * 61;
        auto& step = compact.steps[static_cast<std::size_t>(n - 1)];
        step.caption = pv::addCaption(*steps, CGRect(x, 8, 52, 14), std::to_string(n));
        auto toggle = UIView::fromArchive<SeqToggleSwitch>(NSCoder{{"frame", CGRect(x + 4, 28, 44, 44)}});
        toggle->setTag(200 + n);
        steps->addSubview(toggle);
        stepToggleSwitchOutlets[n - 1] = toggle;
        step.plus = pv::addButton(*steps, CGRect(x + 4, 86, 44, 28), "+", actOnSender(&SeqController::plusTouchDown), true);
        step.plus.lock()->setTag(300 + n);
        auto label = pv::addStepLabel(*steps, CGRect(x, 122, 52, 40));
        label->setTag(500 + n);
        stepParamLabelOutlets[n - 1] = label;
        step.minus =
            pv::addButton(*steps, CGRect(x + 4, 170, 44, 28), "-", actOnSender(&SeqController::minusTouchDown), true);
        step.minus.lock()->setTag(400 + n);
    }

    // A panel area smaller than the design gets the compact arrangement, laid out anew at each
    // layout pass.
    pv::installCompactArrangement(*root, [weak, compact](pv::Arrangement& arrangement, const UIView& view) {
        auto self = weak.lock();
        if (!self) return;
        // The choice is made from the bounds at each pass, so a panel that changes size can move
        // from one arrangement to the other.
        if (pv::isLowArea(view.bounds().size)) arrangeLow(*self, compact, arrangement, view.bounds().size);
        else arrangeCompact(*self, compact, arrangement, view.bounds().width());
    });
}

void SeqController::viewDidLoad() {
    ControlPanel::viewDidLoad();
    // Walking the tags upwards leaves stepParamLabels in step order, with step 1 at index 0.
    // applyStepOffset indexes the vector on that basis.
    for (int tag = stepLabelTags.lowerBound; tag <= stepLabelTags.upperBound; ++tag)
        if (auto label = std::dynamic_pointer_cast<StepParamLabel>(view()->viewWithTag(tag)))
            stepParamLabels.push_back(label);
    // The order of this vector doesn't matter: its users either treat all switches alike or work
    // out the step from the tag.
    stepToggles = findSubviews<SeqToggleSwitch>(view());
    for (const auto& stepper : {seqStepsStepper.lock(), seqDestinationStepper.lock()}) {
        stepper->setRoundedCorners(true);
        stepper->layer().setCornerRadius(stepper->frame().height() / 4);
    }
    // These must be the same ranges that the plus, minus, reset and refresh paths normalize over,
    // or a control would read a value back as a different step.
    seqStepsStepper.lock()->setStepRange(totalStepsRange);
    seqDestinationStepper.lock()->setStepRange(destinationRange);
    seqDestinationStepper.lock()->setIsDestinationLabel(true);

    std::weak_ptr<SeqController> weak = std::static_pointer_cast<SeqController>(shared_from_this());
    for (const auto& label : stepParamLabels) {
        // Tag 501 is step 1, so the index runs from 0. It is captured here, and the value passed
        // to the callback is not used.
        const int index = label->tag() - 501;
        label->setTappedCallback([weak, index](double) {
            if (auto self = weak.lock()) self->showStepValueEntry(index);
        });
    }
    lockSequenceToggle.lock()->setCallback([weak](double value) {
        auto self = weak.lock();
        if (!self || !self->conductor) return;
        // The lock is a flag on the conductor, so without one the callback has already returned
        // and the explanation is not yet used up. The pop-up appears only the first time the
        // switch goes on in this controller's life.
        self->conductor->lockSequence = value > 0;
        if (value > 0 && !self->shownLockPopUp) {
            self->performSegue("SegueToLocked", self.get());
            self->shownLockPopUp = true;
        }
    });
    freeRunningToggle.lock()->setCallback([weak](double value) {
        auto self = weak.lock();
        if (!self) return;
        // The flag is the opposite of the switch: free running on stores false, off stores true.
        // receivedBeatNotif reads it to decide whether to mark the labels.
        if (self->conductor) self->conductor->instrument->seq.resetSequencerIfNotHoldingNotes = value == 0;
        if (value > 0 && !self->shownFreeRunningPopUp) {
            self->performSegue("SegueToFreeRunning", self.get());
            self->shownFreeRunningPopUp = true;
        }
        // Labels are marked only while free running, so a mark left from before the change would
        // otherwise stay lit.
        self->clearStepLabelHighlights();
    });
}

void SeqController::viewWillAppear(bool animated) {
    ControlPanel::viewWillAppear(animated);
    observe(NotificationName::sequencerStopped, &SeqController::receivedSeqStopNotif);
    observe(NotificationName::sequencerBeatOn, &SeqController::receivedBeatOnNotif);
    observe(NotificationName::sequencerBeat, &SeqController::receivedBeatNotif);
    // Begins with no step lit; the next beat notification lights the right one.
    clearStepToggleHighlights();
    clearStepLabelHighlights();
}

void SeqController::viewDidAppear(bool animated) {
    // Binding comes before the base class's work, which then runs with the parameters in place.
    bindParameters();
    ControlPanel::viewDidAppear(animated);
    if (pv::isPhone()) {
        // The size at which the division caption fits becomes the common size for the labels on
        // narrower phones. The two steppers are set afterwards, one point larger, so the loop over
        // all labels can't undo them.
        const CGFloat size = labelDivision.lock()->fontSizeToFitWidth();
        if (view()->frame().width() <= UIConstants::tallPhoneWidth)
            for (const auto& label : findSubviews<UILabel>(view())) label->setFont(label->font().withSize(size));
        for (const auto& stepper : {seqStepsStepper.lock(), seqDestinationStepper.lock()})
            stepper->setFont(stepper->font().withSize(size + 1));
    }
    if (!didShowTips) showTips();
}

void SeqController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // Only the plug-in on a phone goes further, and there each layout pass sets the labels to 9
    // points, replacing sizes chosen earlier.
    if (!conductor || conductor->deliverable != Deliverable::plugIn) return;
    if (pv::isPhone())
        for (const auto& label : findSubviews<UILabel>(view())) label->setFont(label->font().withSize(9));
}

// Turns a beat notification into the index, from 0, of the step just played. It gives none for
// another instrument, a missing position or an index outside the panel, and callers then leave the
// highlight where it is.
std::optional<int> SeqController::playedStepIndex(const Notification& notification) const {
    const auto info = userInfoIfOwnInstrument(notification);
    if (!info) return std::nullopt;
    const auto it = info->find(NotificationUserInfoKey::beatPosition);
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. The sender
    // must store exactly std::int64_t; a plain int would be ignored.
    const auto* position = it == info->end() ? nullptr : std::any_cast<std::int64_t>(&it->second);
    if (!position) return std::nullopt;
    // The position is the next step's index: the step played is the one before, the last
    // of the pattern for position 0.
    std::int64_t index = *position - 1;
    if (*position == 0) {
        const double steps = conductor ? conductor->instrument->seq.steps.load() : 0.0;
        // With 16 steps, position 0 gives 15, while position 5 has already given 4 above. A
        // pattern length below 1 gives step 0 instead of a negative index.
        index = steps - 1 < 0 ? 0 : static_cast<std::int64_t>(steps - 1);
    }
    // A step outside the pattern's 16 changes nothing.
    if (index < 0 || index >= kStepCount) return std::nullopt;
    return static_cast<int>(index);
}

// Marks the played step's switch with a light border. The old mark is cleared only once a valid
// index is known, so a notification that doesn't count leaves the display unchanged.
void SeqController::receivedBeatOnNotif(const Notification& notification) {
    const auto index = playedStepIndex(notification);
    if (!index) return;
    clearStepToggleHighlights();
    if (auto toggle = std::dynamic_pointer_cast<SeqToggleSwitch>(view()->viewWithTag(201 + *index))) {
        toggle->layer().setBorderWidth(2);
        toggle->layer().setBorderColor(kPlayedBorder);
    }
}

void SeqController::receivedBeatNotif(const Notification& notification) {
    if (!conductor) return;
    const OrbelSequencer& seq = conductor->instrument->seq;
    // The label trail is shown only in free running and while the sequencer runs; in the normal
    // mode the switch borders alone show the beat.
    if (seq.resetSequencerIfNotHoldingNotes || !(seq.isRunning > 0)) return;
    const auto index = playedStepIndex(notification);
    if (!index) return;
    clearStepLabelHighlights();
    if (auto label = std::dynamic_pointer_cast<StepParamLabel>(view()->viewWithTag(501 + *index)))
        label->setBackgroundColor(kPassedLabel);
}

void SeqController::receivedSeqStopNotif(const Notification& notification) {
    const auto* object = notification.objectAs<std::string>();
    // The notification carries the sender's uid as a string, so a stop in another instrument
    // doesn't clear this panel.
    if (!conductor || !object || *object != conductor->instrument->uid) return;
    clearStepToggleHighlights();
    clearStepLabelHighlights();
}

void SeqController::receivedNotif(const Notification& notification) {
    ControlPanel::receivedNotif(notification);
    // Switching the sequencer off by its parameter clears the switch borders. The work is handed
    // to onMainAs because it changes views, which UIKit allows only on the main thread.
    if (notification.name == identifier(P::seqEnable) && conductor && conductor->instrument->seq.isRunning == 0)
        onMainAs<SeqController>([](SeqController& panel) { panel.clearStepToggleHighlights(); });
}

void SeqController::clearStepToggleHighlights() {
    for (const auto& toggle : stepToggles) {
        toggle->layer().setBorderWidth(1);
        toggle->layer().setBorderColor(UIColor::black());
    }
}

// Restores the border as well as the background, so the call from viewWillAppear also gives the
// labels their first look.
void SeqController::clearStepLabelHighlights() {
    for (const auto& label : stepParamLabels) {
        label->layer().setBorderWidth(2);
        label->layer().setBorderColor(UIColor::black());
        label->setBackgroundColor(kRestingLabel);
    }
}

// Wraps around at the ends: one below the lower bound becomes the upper bound, and one above the
// upper becomes the lower. However far outside the value is, it lands on a bound, so the
// normalized result is within 0 to 1.
void SeqController::setDestination(double value) {
    if (value < destinationRange.lowerBound) value = destinationRange.upperBound;
    if (value > destinationRange.upperBound) value = destinationRange.lowerBound;
    seqDestinationStepper.lock()->callback()(normalizedOver(value, destinationRange));
}

void SeqController::minusDestinationTouchDown() {
    if (conductor) setDestination(seqDestinationStepper.lock()->stepValue() - 1);
}

void SeqController::plusDestinationTouchDown() {
    if (conductor) setDestination(seqDestinationStepper.lock()->stepValue() + 1);
}

// Unlike the destination, the pattern length stops at the ends. At the lower bound another press
// sends 0 again, and in plusTotalStepsTouchDown a press at the upper bound sends 1 again.
void SeqController::minusTotalStepsTouchDown() {
    if (!conductor) return;
    auto stepper = seqStepsStepper.lock();
    stepper->callback()(normalizedOver(totalStepsRange.clamp(stepper->stepValue() - 1), totalStepsRange));
}

void SeqController::plusTotalStepsTouchDown() {
    if (!conductor) return;
    auto stepper = seqStepsStepper.lock();
    stepper->callback()(normalizedOver(totalStepsRange.clamp(stepper->stepValue() + 1), totalStepsRange));
}

// The shared path for an offset from the buttons, the typed entry, reset and refresh. Clamping
// comes before normalizing, so with a range of -24 to 24 a typed 30 is sent as 1. An index without
// a label is ignored.
void SeqController::applyStepOffset(int index, double offset) {
    if (index < 0 || index >= static_cast<int>(stepParamLabels.size())) return;
    stepParamLabels[static_cast<std::size_t>(index)]->callback()(normalizedOver(stepRange.clamp(offset), stepRange));
}

void SeqController::minusTouchDown(const UIView& sender) {
    const int index = sender.tag() - 401;
    if (!conductor || index < 0 || index >= kStepCount) return;
    // Counts from the offset held by the sequencer, not from the label. Tag 405 gives index 4, so
    // step 5 goes down by one semitone and stays put once at the lower bound.
    applyStepOffset(index, conductor->instrument->seq.stepOffset[static_cast<std::size_t>(index)] - 1);
}

void SeqController::plusTouchDown(const UIView& sender) {
    const int index = sender.tag() - 301;
    if (!conductor || index < 0 || index >= kStepCount) return;
    applyStepOffset(index, conductor->instrument->seq.stepOffset[static_cast<std::size_t>(index)] + 1);
}

void SeqController::showStepValueEntry(int index) {
    if (index < 0 || index >= kStepCount) return;
    auto alert = UIAlertController::alertController("Step " + std::to_string(index + 1) + " (semi-tone):",
                                                    "-24 to 24", UIAlertControllerStyle::alert);
    alert->view()->setTintColor(kEntryTint);
    const double current = conductor ? conductor->instrument->seq.stepOffset[static_cast<std::size_t>(index)].load() : 0.0;
    alert->addTextField([current](UITextField& field) {
        // The current offset is only a placeholder, cut to a whole number, so -3.7 shows as -3.
        // The field itself starts empty, and pressing Done without typing changes nothing.
        field.setPlaceholder(std::to_string(static_cast<long long>(std::trunc(current))));
        field.setKeyboardType(UIKeyboardType::numberPad);
    });
    std::weak_ptr<SeqController> weak = std::static_pointer_cast<SeqController>(shared_from_this());
    // The alert owns its action, so a strong pointer to the alert inside the action's closure
    // would keep both alive for good.
    std::weak_ptr<UIAlertController> weakAlert = alert;
    alert->addAction(UIAlertAction::withTitle("Done", UIAlertActionStyle::defaultStyle, [weak, weakAlert, index](UIAlertAction&) {
        auto self = weak.lock();
        auto entry = weakAlert.lock();
        if (!self || !entry || entry->textFields().empty()) return;
        // Only a finite decimal number counts; anything else changes nothing.
        if (const auto value = typedNumber(entry->textFields().front()->text())) self->applyStepOffset(index, *value);
    }));
    present(alert, true);
}

void SeqController::resetTapped() {
    for (const auto& toggle : stepToggles) {
        // setValue and setSelected change what the switch shows; the callback then passes the new
        // value on. Both are needed for the display and the sequencer to agree.
        toggle->setValue(1);
        toggle->setSelected(true);
        toggle->setNeedsDisplay();
        toggle->callback()(1);
    }
    for (const auto& label : stepParamLabels) applyStepOffset(label->tag() - 501, 0);
    // Sent without a clamp, so 16 has to remain inside totalStepsRange.
    seqStepsStepper.lock()->callback()(normalizedOver(16, totalStepsRange));
    setDestination(0);
    // Gate and division are written straight to their parameters, which only a conductor can
    // supply; without one the rest of the reset still runs.
    if (conductor) {
        conductor->parameter(P::seqGate)->param->setValue(1.0f);
        conductor->parameter(P::seqDivision)->param->setValue(0.7f);
    }
}

void SeqController::refreshStepControls() {
    if (!conductor) return;
    // Plays the sequence kept in oldSeq back through the controls' callbacks, so oldSeq must be
    // filled before this is called. The length is clamped, while an out-of-range destination
    // wraps.
    const OrbelSequencer& saved = conductor->oldSeq;
    for (const auto& toggle : stepToggles) {
        const int index = toggle->tag() - 201;
        if (index >= 0 && index < kStepCount) toggle->callback()(saved.isStepOn[static_cast<std::size_t>(index)]);
    }
    for (const auto& label : stepParamLabels) {
        const int index = label->tag() - 501;
        if (index >= 0 && index < kStepCount) applyStepOffset(index, saved.stepOffset[static_cast<std::size_t>(index)]);
    }
    seqStepsStepper.lock()->callback()(normalizedOver(totalStepsRange.clamp(saved.steps), totalStepsRange));
    setDestination(saved.destination);
    std::weak_ptr<SeqController> weak = std::static_pointer_cast<SeqController>(shared_from_this());
    std::weak_ptr<Conductor> engine = conductor;
    // The sequencer starts a tenth of a second after the saved values are sent. Panel and
    // conductor are held weakly and checked apart, so the sequencer still starts if the panel has
    // gone. The switch is only redrawn here, and isRunning is set directly.
    DispatchQueue::main()->asyncAfter(0.1, [weak, engine] {
        if (auto self = weak.lock()) {
            auto toggle = self->seqEnableToggle.lock();
            toggle->setValue(1);
            toggle->setSelected(true);
        }
        if (auto c = engine.lock()) c->instrument->seq.isRunning = 1;
    });
}

void SeqController::showTips() {
    const auto preferences = pv::tipPreferences();
    // tips_ keeps the tips so that the last block can dismiss them. The first shows for about 7
    // seconds, and the second joins after 2 and shows for about 5.
    tips_.clear();
    tips_.push_back(EasyTipView::show(true, stepParamLabelOutlets[3].lock(), view(),
                                      "Drag Left/Right or Up/Down to change fast \xF0\x9F\x94\xA5", preferences));
    std::weak_ptr<SeqController> weak = std::static_pointer_cast<SeqController>(shared_from_this());
    DispatchQueue::main()->asyncAfter(2, [weak, preferences] {
        if (auto self = weak.lock())
            self->tips_.push_back(EasyTipView::show(true, self->seqStepsStepper.lock(), self->view(),
                                                    "Drag inside any box like this one to quickly change \xF0\x9F\x91\x8D",
                                                    preferences));
    });
    DispatchQueue::main()->asyncAfter(7, [weak] {
        if (auto self = weak.lock())
            for (const auto& tip : self->tips_) tip->dismiss();
    });
    // Set at once rather than when the tips close, so coming back to the panel within those
    // seconds doesn't start a second round.
    didShowTips = true;
}

/*
 * Builds the panel of LFO 2, delay, quick tune and phaser boxes in code, ties their controls to
 * the conductor's parameters and lets the user pick the two LFO 2 destinations. Loading creates
 * the views at their design positions and keeps weak outlets to them, and later layout passes
 * reposition the same views through those outlets for small areas. Each appearance binds the
 * parameters before the base class runs, then starts a timer that polls the conductor for the fox
 * animation; disappearing stops both the timer and the observers. The destination buttons stand
 * outside the bound controls, so their titles are refreshed separately on appearance, on preset
 * load and after a choice. That choice is made in an embedded child panel, which reports back a
 * destination and an LFO index.
 */
#include "app/panels/FXController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Extensions/FindSubviews.hpp"
#include "app/Extensions/UIConstants.hpp"
#include "app/controls/ImageKnob.hpp"
#include "app/controls/ParameterTextButton.hpp"
#include "app/controls/StepParamLabel.hpp"
#include "app/controls/TitleLabel.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/controls/WaveformPicker.hpp"
#include "app/panels/PanelViews.hpp"

#include "platform/foundation/Timer.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UIStoryboard.hpp"

#include <algorithm>
#include <cmath>

using P = BaseParameter;
namespace pv = panel_views;

namespace {

// One tick is a sixteenth of a second. A tick only switches the visibility of three images, so
// this bounds how late the fox reacts to a key.
constexpr double kFoxTickSeconds = 0.0625;
// The boxes' headings: tall enough for the phone's larger heading font.
constexpr CGFloat kTitleHeight = 20;
// The destination buttons' text size on every device: smaller, the empty destination's dashes
// thin to faint hairlines.
constexpr CGFloat kDestinationFontSize = 13;

std::string upperName(BaseParameter parameter) { return LFOController::upperCased(displayName(parameter)); }

// The LFO box's views that have no outlet, placed by the compact arrangement.
struct CompactViews {
    // The arrangement callback captures this struct by value, so the pointers are weak: the
    // callback must not keep the views alive.
    std::weak_ptr<UIView> modeCaption, modeMinus, modePlus, destinationsCaption, snapbackCaption;
};

// The compact arrangement, in a content view `width` points wide: the LFO 2 box across the
// upper row, its controls side by side; the delay, quick tune and phaser boxes below it.
void arrangeCompact(const FXController& panel, const CompactViews& views, pv::Arrangement& arrangement, CGFloat width) {
    // The upper row uses fixed x positions up to the snapback caption's end at 688 + 64 = 752, so
    // the LFO box needs an inner width of at least 752, a content width of 784, to hold them all.
    constexpr CGFloat kKnob = 34, kKnobY = 24, kRowHeight = 78, kGap = 8, kMargin = 16;
    // Clamped so that a content view narrower than the two margins, such as one not yet laid out,
    // gives an empty box instead of a negative width.
    const CGFloat inner = std::max<CGFloat>(0, width - 2 * kMargin);
    // The boxes have no outlets and are reached as the superview of one of their knobs. Each such
    // knob must therefore stay a direct child of its box, and the outlets must already be filled
    // by loadView.
    const auto lfoBox = panel.lfo2RateKnob.lock()->superview();
    arrangement.place(lfoBox, CGRect(kMargin, 0, inner, kRowHeight));
    // The first subview is taken to be the heading, which holds because loadView adds the title to
    // a new box before the controls. A view inserted ahead of it would be moved here in its place.
    arrangement.place(lfoBox->subviews().front(), CGRect(8, 4, 100, kTitleHeight));
    arrangement.place(panel.lfo2Toggle.lock(),
                      CGRect(inner - 8 - pv::kCompactSwitchSize.width, 4, pv::kCompactSwitchSize.width,
                             pv::kCompactSwitchSize.height));
    arrangement.placeWithCaption(panel.lfo2RateKnob.lock(), CGRect(16, kKnobY, kKnob, kKnob));
    arrangement.placeWithCaption(panel.lfo2AmountKnob.lock(), CGRect(76, kKnobY, kKnob, kKnob));
    arrangement.place(panel.lfo2WaveContainer.lock(), CGRect(128, 28, 128, 40));
    // This frame is relative to the wave container, not the box: 4 + 120 + 4 fills its width of
    // 128, and 2 + 36 + 2 its height of 40.
    arrangement.place(panel.lfo2WavePicker.lock(), CGRect(4, 2, 120, 36));
    pv::arrangeStepper(arrangement, views.modeCaption.lock(), views.modeMinus.lock(), panel.lfoModeStepper.lock(),
                       views.modePlus.lock(), {268, 42}, 24, 62);
    arrangement.place(views.destinationsCaption.lock(), CGRect(394, 26, 232, 14));
    arrangement.place(panel.lfo2Dest1Button.lock(), CGRect(394, 42, 114, 26));
    arrangement.place(panel.lfo2Dest2Button.lock(), CGRect(512, 42, 114, 26));
    arrangement.place(panel.snapbackToggle.lock(), CGRect(640, 44, pv::kCompactSwitchSize.width, 22));
    arrangement.place(views.snapbackCaption.lock(), CGRect(688, 48, 64, 14));

    // The lower row: the delay and the phaser share what the quick tune box leaves.
    constexpr CGFloat kTuneWidth = 180, kTop = kRowHeight + 6;
    // For a width of 812, inner is 780 and the share (780 - 180 - 16) / 2 = 292. The phaser then
    // starts at 16 + 292 + 180 + 16 = 504 and ends at 796, exactly one margin from the right edge.
    const CGFloat share = std::max<CGFloat>(0, (inner - kTuneWidth - 2 * kGap) / 2);
    pv::arrangeKnobBox(arrangement, panel.delayTimeKnob.lock()->superview(), CGRect(kMargin, kTop, share, kRowHeight),
                       panel.delayToggle.lock(),
                       {panel.delayTimeKnob.lock(), panel.delayFeedbackKnob.lock(), panel.delayMixKnob.lock()}, kKnob,
                       kKnobY);
    const auto tune = panel.globalTuningKnob.lock()->superview();
    arrangement.place(tune, CGRect(kMargin + share + kGap, kTop, kTuneWidth, kRowHeight));
    arrangement.place(tune->subviews().front(), CGRect(8, 4, kTuneWidth - 16, kTitleHeight));
    arrangement.placeWithCaption(panel.globalTuningKnob.lock(), CGRect(22, kKnobY, kKnob, kKnob));
    // The three images lie on top of each other in one frame, since updateFoxAnimation shows one
    // of them at a time.
    for (const auto& fox : {panel.walkImage.lock(), panel.runImage.lock(), panel.stopImage.lock()})
        arrangement.place(fox, CGRect(76, 26, 88, 46));
    pv::arrangeKnobBox(arrangement, panel.phaserSpeedKnob.lock()->superview(),
                       CGRect(kMargin + share + kTuneWidth + 2 * kGap, kTop, share, kRowHeight), panel.phaserToggle.lock(),
                       {panel.phaserSpeedKnob.lock(), panel.phaserFeedbackKnob.lock(), panel.phaserNotchKnob.lock()},
                       kKnob, kKnobY);
    // The dividers are children of the root view, so their y of 6 counts from the panel's top and
    // not from the content view's. With an inner width of 780 each is 386 wide, and the second
    // starts at 410.
    const CGFloat half = std::max<CGFloat>(0, (inner - kGap) / 2);
    arrangement.place(panel.topDivider1.lock(), CGRect(kMargin, 6, half, 1));
    arrangement.place(panel.topDivider2.lock(), CGRect(kMargin + half + kGap, 6, half, 1));
}

// The low arrangement, in a panel of `size`: the content over the whole panel, the compact
// arrangement's two rows of boxes in it, each box's heading and switch in a column beside its
// controls.
void arrangeLow(const FXController& panel, const CompactViews& views, pv::Arrangement& arrangement,
                const std::shared_ptr<UIView>& content, CGSize size) {
    constexpr CGFloat kGap = 8, kMargin = 16, kTop = 4, kTuneWidth = 240;
    const CGFloat inner = std::max<CGFloat>(0, size.width - 2 * kMargin);
    // Two rows, a top margin of 4, a gap of 2 and what remains below share the height. At 160
    // points each row is 76, the lower one starts at 82 and ends at 158; the floor keeps rows on
    // whole points.
    const CGFloat rowHeight = std::floor((size.height - kTop - 4) / 2), bottom = kTop + rowHeight + 2;
    const CGFloat knob = pv::lowKnobSize(rowHeight);
    // Moves the content up over the top margin it has in the other arrangements, so the box
    // positions below are also positions in the panel.
    arrangement.place(content, CGRect(0, 0, size.width, size.height));
    const CGFloat half = std::max<CGFloat>(0, (inner - kGap) / 2);
    arrangement.place(panel.topDivider1.lock(), CGRect(kMargin, 1, half, 1));
    arrangement.place(panel.topDivider2.lock(), CGRect(kMargin + half + kGap, 1, half, 1));

    const auto lfoBox = panel.lfo2RateKnob.lock()->superview();
    // The knob list is empty because this box mixes knobs with a picker, a stepper and buttons;
    // its controls are placed one by one below.
    pv::arrangeLowKnobBox(arrangement, lfoBox, CGRect(kMargin, kTop, inner, rowHeight), panel.lfo2Toggle.lock(), {}, knob,
                          60);
    // Centres the knob together with 16 points for its caption, at least 3 points from the top. A
    // row of 76 with a 36-point knob gives (76 - 36 - 16) / 2 = 12.
    const CGFloat knobY = std::max<CGFloat>(3, std::floor((rowHeight - knob - 16) / 2));
    // The two knobs are centred in columns 46 points wide starting at 60 and 106. A 36-point knob
    // lands at 65 and 111, and the columns end at 152, just before the wave container at 158.
    arrangement.placeWithCaption(panel.lfo2RateKnob.lock(), CGRect(60 + (46 - knob) / 2, knobY, knob, knob));
    arrangement.placeWithCaption(panel.lfo2AmountKnob.lock(), CGRect(106 + (46 - knob) / 2, knobY, knob, knob));
    const CGFloat waveY = std::floor((rowHeight - 40) / 2);
    arrangement.place(panel.lfo2WaveContainer.lock(), CGRect(158, waveY, 128, 40));
    arrangement.place(panel.lfo2WavePicker.lock(), CGRect(4, 2, 120, 36));
    // The buttons are 26 points high, so this leaves 3 points between them and the bottom of the
    // box.
    const CGFloat buttonsY = rowHeight - 29;
    pv::arrangeStepper(arrangement, views.modeCaption.lock(), views.modeMinus.lock(), panel.lfoModeStepper.lock(),
                       views.modePlus.lock(), {296, buttonsY}, 24, 62);
    // The snapback switch at the box's right end; the destinations share the width up to it.
    const CGFloat snapback = std::max<CGFloat>(540, inner - 66);
    // Takes off the 18 points before the switch, the start at 422 and the gap of 4, then halves
    // the rest. For inner 780 the switch is at 714 and each button is 135 wide: 422 to 557 and 561
    // to 696. The clamp holds the width between 60 and 140.
    const CGFloat destination = std::clamp<CGFloat>(std::floor((snapback - 18 - 422 - 4) / 2), 60, 140);
    arrangement.place(views.destinationsCaption.lock(), CGRect(422, buttonsY - 16, 2 * destination + 4, 14));
    arrangement.place(panel.lfo2Dest1Button.lock(), CGRect(422, buttonsY, destination, 26));
    arrangement.place(panel.lfo2Dest2Button.lock(), CGRect(426 + destination, buttonsY, destination, 26));
    arrangement.place(panel.snapbackToggle.lock(), CGRect(snapback, knobY + 2, pv::kCompactSwitchSize.width, 20));
    arrangement.place(views.snapbackCaption.lock(), CGRect(snapback - 10, knobY + 24, 64, 14));

    // The lower row: the delay and the phaser share what the quick tune box leaves.
    const CGFloat share = std::max<CGFloat>(0, (inner - kTuneWidth - 2 * kGap) / 2);
    pv::arrangeLowKnobBox(arrangement, panel.delayTimeKnob.lock()->superview(), CGRect(kMargin, bottom, share, rowHeight),
                          panel.delayToggle.lock(),
                          {panel.delayTimeKnob.lock(), panel.delayFeedbackKnob.lock(), panel.delayMixKnob.lock()}, knob,
                          64);
    const auto tune = panel.globalTuningKnob.lock()->superview();
    pv::arrangeLowKnobBox(arrangement, tune, CGRect(kMargin + share + kGap, bottom, kTuneWidth, rowHeight), nullptr,
                          {panel.globalTuningKnob.lock()}, knob, 116);
    // The knob's 46-point column runs from 116 to 162, which leaves the foxes their place from 164
    // on.
    arrangement.placeWithCaption(panel.globalTuningKnob.lock(), CGRect(116 + (46 - knob) / 2, knobY, knob, knob));
    for (const auto& fox : {panel.walkImage.lock(), panel.runImage.lock(), panel.stopImage.lock()})
        arrangement.place(fox, CGRect(164, 3, 72, rowHeight - 6));
    pv::arrangeLowKnobBox(arrangement, panel.phaserSpeedKnob.lock()->superview(),
                          CGRect(kMargin + share + kTuneWidth + 2 * kGap, bottom, share, rowHeight),
                          panel.phaserToggle.lock(),
                          {panel.phaserSpeedKnob.lock(), panel.phaserFeedbackKnob.lock(), panel.phaserNotchKnob.lock()},
                          knob, 78);
}

} // namespace

// The outlets are weak, so the entries are null until loadView has run. The two destination
// buttons are deliberately absent: they show a destination's name, not a normalized value, and are
// updated by updateLFO2DestinationTitles and their own callbacks.
std::vector<std::shared_ptr<ParameterController>> FXController::boundControls() const {
    return {phaserToggle.lock(),  phaserSpeedKnob.lock(),  phaserFeedbackKnob.lock(), phaserNotchKnob.lock(),
            lfo2Toggle.lock(),    lfo2RateKnob.lock(),     lfo2AmountKnob.lock(),     lfo2WavePicker.lock(),
            lfoModeStepper.lock(), delayToggle.lock(),     delayTimeKnob.lock(),      delayFeedbackKnob.lock(),
            delayMixKnob.lock(),  globalTuningKnob.lock(), snapbackToggle.lock()};
}

// Runs on every appearance, so a conductor exchanged while the panel was hidden is picked up. A
// control added to boundControls needs its line here too.
void FXController::bindParameters() {
    // Without a conductor every control is handed a null parameter, which also replaces one left
    // from an earlier appearance.
    const auto parameter = [&](P p) { return conductor ? conductor->parameter(p) : nullptr; };
    lfo2Toggle.lock()->setParameter(parameter(P::lfo2Enable));
    lfo2RateKnob.lock()->setParameter(parameter(P::lfo2Rate));
    lfo2AmountKnob.lock()->setParameter(parameter(P::lfo2Amount));
    lfo2WavePicker.lock()->setParameter(parameter(P::lfo2Waveform));
    delayToggle.lock()->setParameter(parameter(P::delayEnable));
    delayTimeKnob.lock()->setParameter(parameter(P::delayTime));
    delayFeedbackKnob.lock()->setParameter(parameter(P::delayFeedback));
    delayMixKnob.lock()->setParameter(parameter(P::delayMix));
    globalTuningKnob.lock()->setParameter(parameter(P::globalBend));
    lfoModeStepper.lock()->setParameter(parameter(P::lfo2Mode));
    phaserToggle.lock()->setParameter(parameter(P::phaserEnable));
    phaserSpeedKnob.lock()->setParameter(parameter(P::phaserSpeed));
    phaserNotchKnob.lock()->setParameter(parameter(P::phaserNotch));
    phaserFeedbackKnob.lock()->setParameter(parameter(P::phaserFeedback));
    snapbackToggle.lock()->setParameter(parameter(P::lfoSnapbackEnable));
}

// Creates the views in a design space 1024 points wide. The view tree owns them and the outlets
// only observe, so a view has to be added to its parent before its local pointer goes out of
// scope. The controller must already be held by a shared pointer, because shared_from_this is used
// here.
void FXController::loadView() {
    auto root = pv::panelRootView();
    setView(root);
    std::weak_ptr<FXController> weak = std::static_pointer_cast<FXController>(shared_from_this());
    // Turns a member function into a button callback. It holds the panel weakly: the panel owns
    // its view, the view owns the button, and a strong capture would close that circle.
    const auto act = [weak](void (FXController::*action)()) {
        return [weak, action](UIButton&) {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    auto divider1 = UIView::create(CGRect(16, 6, 480, 1));
    divider1->setBackgroundColor(UIColor::white(0.3));
    root->addSubview(divider1);
    topDivider1 = divider1;
    auto divider2 = UIView::create(CGRect(528, 6, 480, 1));
    divider2->setBackgroundColor(UIColor::white(0.3));
    root->addSubview(divider2);
    topDivider2 = divider2;

    // The boxes sit in a content view whose top edge follows `topConstraint`.
    auto content = pv::addContentView(*root, CGRect(0, 16, 1024, 384));
    // The upper boxes span 16 to 516 and 528 to 1008, the lower ones 16 to 256 and 268 to 1008, so
    // both rows keep gaps of 12 and margins of 16.
    auto lfo = pv::addBox(*content, CGRect(16, 0, 500, 180));
    pv::addTitle(*lfo, CGRect(12, 6, 140, kTitleHeight), "LFO 2");
    lfo2Toggle = pv::addToggle(*lfo, CGRect(430, 6, 56, 24));
    lfo2RateKnob = pv::addKnob(*lfo, CGRect(16, 40, 60, 60), "Rate");
    lfo2AmountKnob = pv::addKnob(*lfo, CGRect(100, 40, 60, 60), "Amount");
    auto waveBox = UIView::create(CGRect(184, 40, 160, 40));
    waveBox->setBackgroundColor(UIColor(0.08, 0.08, 0.09));
    lfo->addSubview(waveBox);
    lfo2WaveContainer = waveBox;
    auto wave = UIView::fromArchive<LFOWavePicker>(NSCoder{{"frame", CGRect(4, 2, 152, 36)}});
    waveBox->addSubview(wave);
    lfo2WavePicker = wave;
    CompactViews compact;
    compact.modeCaption = pv::addCaption(*lfo, CGRect(356, 34, 130, 14), "Mode");
    compact.modeMinus = pv::addButton(*lfo, CGRect(356, 52, 26, 28), "-", act(&FXController::minusLFOModeTouchDown), true);
    lfoModeStepper = pv::addStepLabel(*lfo, CGRect(384, 52, 76, 28));
    compact.modePlus = pv::addButton(*lfo, CGRect(462, 52, 26, 28), "+", act(&FXController::plusLFOModeTouchDown), true);
    // Each x is shifted left by 10, which puts the buttons at 174 to 324 and 334 to 484. Together
    // they cover the width of the "Destinations" caption, which starts at 174 and is 310 wide.
    for (auto [outlet, x, tap] : {std::tuple{&lfo2Dest1Button, 184.0, &FXController::lfo2Dest1Tapped},
                                  std::tuple{&lfo2Dest2Button, 344.0, &FXController::lfo2Dest2Tapped}}) {
        auto button = UIView::fromArchive<ParameterTextButton>(NSCoder{{"frame", CGRect(x - 10, 120, 150, 30)}});
        button->setBackgroundColor(UIColor(0.08, 0.08, 0.09));
        button->setTitleColor(UIColor(0.4, 0.9, 0.75), UIControlStateNormal);
        button->titleLabel()->setFont(pv::lcdFont(kDestinationFontSize));
        // Long destination names shrink to the button's width; the font size set above is the
        // upper limit.
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->addTarget(UIControlEventTouchUpInside, [weak, tap](UIControl&, const UIEvent*) {
            if (auto self = weak.lock()) ((*self).*tap)();
        });
        lfo->addSubview(button);
        *outlet = button;
    }
    compact.destinationsCaption = pv::addCaption(*lfo, CGRect(174, 102, 310, 14), "Destinations");
    snapbackToggle = pv::addToggle(*lfo, CGRect(22, 136, 56, 24));
    compact.snapbackCaption = pv::addCaption(*lfo, CGRect(84, 141, 80, 14), "Snapback");

    auto delay = pv::addBox(*content, CGRect(528, 0, 480, 180));
    pv::addTitle(*delay, CGRect(12, 6, 140, kTitleHeight), "DELAY");
    delayToggle = pv::addToggle(*delay, CGRect(410, 6, 56, 24));
    delayTimeKnob = pv::addKnob(*delay, CGRect(40, 50, 64, 64), "Time");
    delayFeedbackKnob = pv::addKnob(*delay, CGRect(190, 50, 64, 64), "Feedback");
    delayMixKnob = pv::addKnob(*delay, CGRect(340, 50, 64, 64), "Mix");

    auto tune = pv::addBox(*content, CGRect(16, 190, 240, 180));
    pv::addTitle(*tune, CGRect(12, 6, 140, kTitleHeight), "QUICK TUNE");
    globalTuningKnob = pv::addKnob(*tune, CGRect(20, 50, 64, 64), "Tune");
    // The same x for all three is intended: the images are stacked, and the animation picks the
    // visible one.
    for (auto [outlet, x] : {std::pair{&walkImage, 130.0}, std::pair{&runImage, 130.0}, std::pair{&stopImage, 130.0}}) {
        auto fox = UIView::create<UIImageView>(CGRect(x, 60, 80, 60));
        fox->setContentMode(UIViewContentMode::scaleAspectFit);
        tune->addSubview(fox);
        *outlet = fox;
    }

    auto phaser = pv::addBox(*content, CGRect(268, 190, 740, 180));
    pv::addTitle(*phaser, CGRect(12, 6, 140, kTitleHeight), "PHASER");
    phaserToggle = pv::addToggle(*phaser, CGRect(670, 6, 56, 24));
    phaserSpeedKnob = pv::addKnob(*phaser, CGRect(100, 50, 64, 64), "Speed");
    phaserFeedbackKnob = pv::addKnob(*phaser, CGRect(320, 50, 64, 64), "Feedback");
    phaserNotchKnob = pv::addKnob(*phaser, CGRect(540, 50, 64, 64), "Notch");
    // Kept in a member because viewDidLayoutSubviews later changes its constant between 16 and 12.
    topConstraint = content->topAnchor().constraint(root->topAnchor(), 16);
    NSLayoutConstraint::activate({topConstraint, content->leadingAnchor().constraint(root->leadingAnchor()),
                                  content->trailingAnchor().constraint(root->trailingAnchor()),
                                  content->bottomAnchor().constraint(root->bottomAnchor())});

    // A panel area smaller than the design gets the compact arrangement, laid out anew at each
    // layout pass (the top margin above follows the width).
    std::weak_ptr<UIView> weakContent = content;
    // The callback captures the panel and the content weakly and does nothing once either is gone.
    // The outlets that the arrange functions lock without a check rely on this test.
    pv::installCompactArrangement(*root, [weak, weakContent, compact](pv::Arrangement& arrangement, const UIView& view) {
        auto self = weak.lock();
        auto boxes = weakContent.lock();
        if (!self || !boxes) return;
        // The choice depends on the panel's own bounds. The low arrangement needs the full size
        // because it also places the content view, while the compact one only needs the content's
        // width.
        if (pv::isLowArea(view.bounds().size)) arrangeLow(*self, compact, arrangement, boxes, view.bounds().size);
        else arrangeCompact(*self, compact, arrangement, boxes->bounds().width());
    });
}

void FXController::viewDidLoad() {
    ControlPanel::viewDidLoad();
    // The first frames of the fox's run and roll; the looping images follow from the art.
    walkImage.lock()->setImage(UIImage::named("foxRun_0"));
    runImage.lock()->setImage(UIImage::named("foxRoll_0"));
    stopImage.lock()->setImage(UIImage::named("foxStop_0"));
    // Must come before a destination can be chosen, since didSelectLFODestination calls these
    // callbacks directly.
    installDestinationButtonUpdates();
    auto stepper = lfoModeStepper.lock();
    // stepLFOMode wraps and normalizes with the same range, so the two must stay in step.
    stepper->setStepRange(lfoModeRange);
    stepper->setIsLFOModeLabel(true);
    stepper->setRoundedCorners(true);
    // A quarter of the label's height at load time: the design height of 28 gives a radius of 7.
    stepper->layer().setCornerRadius(stepper->frame().height() / 4);
}

void FXController::viewWillAppear(bool animated) {
    ControlPanel::viewWillAppear(animated);
    updateLFO2DestinationTitles();
    auto box = lfo2WaveContainer.lock();
    // Half the height gives fully rounded ends. The container is 40 points high in the design and
    // in both small arrangements, so the radius of 20 fits whichever is in use.
    box->layer().setCornerRadius(box->frame().height() / 2);
    box->layer().setBorderColor(UIColor(34 / 255.0, 34 / 255.0, 34 / 255.0, 1));
    box->layer().setBorderWidth(0.5);
}

void FXController::viewDidAppear(bool animated) {
    bindParameters();
    ControlPanel::viewDidAppear(animated);
    if (pv::isPhone()) {
        // The sizes for the whole view go first; the stepper's and the destination buttons' own
        // sizes are set after them so that they have the last word.
        if (view()->frame().width() <= UIConstants::tallPhoneWidth) pv::setLabelFontSizes(view(), 7, 13);
        auto stepper = lfoModeStepper.lock();
        stepper->setFont(stepper->font().withSize(12));
        keepDestinationFonts();
    }
    // Started here and not in viewWillAppear because startAnimationTimer gives up while the view
    // is in no window.
    startAnimationTimer();
}

void FXController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // Only the plug-in adapts fonts, dividers and top margin to its width here; elsewhere the
    // margin stays at the 16 set in loadView. This runs on every layout pass, so each step must
    // give the same result when repeated.
    if (!conductor || conductor->deliverable != Deliverable::plugIn) return;
    if (pv::isPhone()) {
        pv::setLabelFontSizes(view(), 9, 15);
        keepDestinationFonts();
    }
    const bool compact = view()->frame().width() <= UIConstants::tallPhoneWidth;
    topDivider1.lock()->setHidden(compact);
    topDivider2.lock()->setHidden(compact);
    pv::setConstraintConstant(*topConstraint, compact ? 12 : 16);
}

// Restores the buttons' size after setLabelFontSizes has gone over the view. Only the size is
// replaced, so the typeface stays, and a button that does not exist is passed over.
void FXController::keepDestinationFonts() {
    for (const auto& outlet : {lfo2Dest1Button, lfo2Dest2Button})
        if (auto button = outlet.lock())
            button->titleLabel()->setFont(button->titleLabel()->font().withSize(kDestinationFontSize));
}

void FXController::viewWillDisappear(bool animated) {
    ControlPanel::viewWillDisappear(animated);
    // The repeating timer is stopped before its pointer is dropped. The next appearance creates a
    // new one.
    if (animationTimer) animationTimer->invalidate();
    animationTimer.reset();
    stopObserving();
}

void FXController::presetLoadedNotification(const Notification& notification) {
    ControlPanel::presetLoadedNotification(notification);
    // A preset can bring other destinations, and the base class reaches only the bound controls.
    updateLFO2DestinationTitles();
}

void FXController::updateLFO2DestinationTitles() {
    // Without a conductor the titles keep their last text.
    if (!conductor) return;
    lfo2Dest1Button.lock()->setTitle(upperName(conductor->instrument->lfo2Dest1Param), UIControlStateNormal);
    lfo2Dest2Button.lock()->setTitle(upperName(conductor->instrument->lfo2Dest2Param), UIControlStateNormal);
}

void FXController::installDestinationButtonUpdates() {
    std::weak_ptr<FXController> weak = std::static_pointer_cast<FXController>(shared_from_this());
    for (const auto& outlet : {lfo2Dest1Button, lfo2Dest2Button}) {
        std::weak_ptr<ParameterTextButton> button = outlet;
        // The button stores this callback, so it captures itself weakly; a strong pointer would
        // keep the button alive for good.
        outlet.lock()->setButtonUpdateCallback([weak, button](double value) {
            auto self = weak.lock();
            auto b = button.lock();
            if (!self || !self->conductor || !b) return;
            // A value that is no position of the list leaves the title as it is.
            const auto& list = DvxInstrument::lfoDestinations;
            // The finite test must stay: every comparison with NaN is false, so NaN would pass the
            // range test and reach the cast, which is undefined for it. Fractions are cut off, so
            // 3.7 selects entry 3, and a value equal to the list's size is rejected.
            if (!std::isfinite(value) || value < 0 || value >= static_cast<double>(list.size())) return;
            b->setTitle(upperName(list[static_cast<std::size_t>(value)]), UIControlStateNormal);
        });
    }
}

// Returns the destination panel that is still alive, or makes one, from the storyboard if that is
// registered and directly otherwise. The cache is weak, so the caller has to hold the result; it
// lives on only while something, such as the embedding, owns it.
std::shared_ptr<LFOController> FXController::lfoController() {
    if (auto cached = lfoControllerCache.lock()) return cached;
    std::shared_ptr<LFOController> panel;
    if (UIStoryboard::isRegistered("LFODestination"))
        panel = UIStoryboard::named("LFODestination")->instantiateViewController<LFOController>("LFODestination");
    if (!panel) panel = UIViewController::create<LFOController>();
    lfoControllerCache = panel;
    return panel;
}

void FXController::showLFOController() {
    if (!conductor) return;
    auto panel = lfoController();
    // The fields are filled before the panel is embedded, so it has its conductor, LFO index and
    // list by the time its view is shown. With a panel already open, the same object gets the new
    // values.
    panel->delegate = std::static_pointer_cast<FXController>(shared_from_this());
    panel->conductor = conductor;
    panel->selectedLFO = selectedLFO;
    panel->availableDestinations = LFOController::sortedDestinations();
    pv::embedChild(*this, panel);
}

void FXController::closeLFOController() {
    // The local strong pointer keeps the panel alive through its removal, so the delegate can
    // still be reset afterwards. Closing when no panel exists does nothing.
    auto panel = lfoControllerCache.lock();
    if (!panel) return;
    pv::removeChild(*panel);
    // The LFO panel holds this panel only while it is shown.
    panel->delegate.reset();
}

// The parameter stores the destination's position in lfoDestinations, not its enum value: choosing
// the fourth entry writes 3. A destination missing from the list writes nothing, but the
// indicators are still refreshed.
void FXController::didSelectLFODestination(BaseParameter destination, int lfoIndex) {
    if (!conductor) return;
    const auto& list = DvxInstrument::lfoDestinations;
    const auto it = std::ranges::find(list, destination);
    if (it != list.end()) {
        const auto position = static_cast<float>(it - list.begin());
        // Gives the button the position and then runs its update callback by hand, so the title
        // follows the choice at once.
        const auto show = [&](const std::weak_ptr<ParameterTextButton>& outlet) {
            auto button = outlet.lock();
            button->setValue(position);
            button->buttonUpdateCallback()(position);
        };
        // The index uses the numbering of selectedLFO: 0 is LFO 1, which has no button on this
        // panel, and 1 and 2 are the two destinations of LFO 2.
        switch (lfoIndex) {
        case 0: conductor->parameter(P::lfo1Dest1Param)->param->setValue(position); break;
        case 1:
            conductor->parameter(P::lfo2Dest1Param)->param->setValue(position);
            show(lfo2Dest1Button);
            break;
        case 2:
            conductor->parameter(P::lfo2Dest2Param)->param->setValue(position);
            show(lfo2Dest2Button);
            break;
        default: break;
        }
    }
    refreshLFOIndicators();
}

// Moves the mode by wrapping at both ends. With a range of 0 to 4, stepping down from 0 asks for
// -1 and gives 4, and stepping up from 4 gives 0.
void FXController::stepLFOMode(double to) {
    if (to < lfoModeRange.lowerBound) to = lfoModeRange.upperBound;
    else if (to > lfoModeRange.upperBound) to = lfoModeRange.lowerBound;
    // The control's callback takes a normalized value, so the step is mapped to 0 to 1: in a range
    // of 0 to 4, step 1 is sent as 0.25. The bounds must differ, or this divides by zero.
    lfoModeStepper.lock()->callback()((to - lfoModeRange.lowerBound) / (lfoModeRange.upperBound - lfoModeRange.lowerBound));
}

void FXController::minusLFOModeTouchDown() { stepLFOMode(lfoModeStepper.lock()->stepValue() - 1); }
void FXController::plusLFOModeTouchDown() { stepLFOMode(lfoModeStepper.lock()->stepValue() + 1); }

void FXController::lfo2Dest1Tapped() {
    // Set before the call, because showLFOController copies it into the destination panel, and it
    // comes back as lfoIndex.
    selectedLFO = 1;
    showLFOController();
}

void FXController::lfo2Dest2Tapped() {
    selectedLFO = 2;
    showLFOController();
}

void FXController::startAnimationTimer() {
    if (!isViewLoaded() || !view()->window()) return;
    // An earlier timer is stopped first, so repeated appearances never leave two running.
    if (animationTimer) animationTimer->invalidate();
    std::weak_ptr<FXController> weak = std::static_pointer_cast<FXController>(shared_from_this());
    animationTimer = Timer::scheduledTimer(kFoxTickSeconds, true, [weak](Timer&) {
        if (auto self = weak.lock()) self->updateFoxAnimation();
    });
    // Runs the first update immediately, so the right fox shows without waiting for a full
    // interval.
    animationTimer->fire();
}

// Polls the conductor instead of being told about notes. In hero mode the still image is hidden
// and one of the other two is shown: with two keys held, walk gets alpha 0 and run 0.85, and with
// none held it is the reverse. Outside that mode only the still image remains. Without a conductor
// the images stay as they were.
void FXController::updateFoxAnimation() {
    if (!conductor) return;
    auto walk = walkImage.lock();
    auto run = runImage.lock();
    auto stop = stopImage.lock();
    if (conductor->isHeroAnimation) {
        stop->setHidden(true);
        const bool holding = conductor->heldNoteCount() > 0;
        walk->setAlpha(holding ? 0 : 0.85);
        run->setAlpha(holding ? 0.85 : 0);
    } else {
        walk->setAlpha(0);
        run->setAlpha(0);
        stop->setHidden(false);
    }
}

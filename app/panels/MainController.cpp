/*
 * Builds the main panel, binds its controls to the conductor's parameters and fits it to the area
 * it is given. loadView places the boxes at their design size and installs a closure that lays
 * them out in two rows when the area is smaller. When the panel appears the controls are bound and
 * the output waveform is created after a short delay; later appearances resume plotting instead.
 * The description and the logo share one place, and updateInfoText decides which is seen. Work
 * queued for later finds the plots by their type among the container's subviews.
 */
#include "app/panels/MainController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/controls/ImageKnob.hpp"
#include "app/controls/StepParamLabel.hpp"
#include "app/controls/TitleLabel.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/panels/PanelViews.hpp"

#include "framework/UserInterface/VLNodeFFTPlot.hpp"
#include "framework/UserInterface/VLNodeOutputPlot.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UITapGestureRecognizer.hpp"

#include <algorithm>
#include <array>

using P = BaseParameter;
namespace pv = panel_views;

namespace {

// The view width at which the narrow rules start. Text sizes and the logo use them at 812 and
// below, the left margin strictly below 812, so a view of exactly 812 gets small text but keeps
// its 16-point margin.
constexpr CGFloat kCompactWidth = 812;
// The text size the phone's fitted fonts come to in the compact arrangement.
constexpr CGFloat kCompactTextSize = 10;

// The description texts that stand for "no description": the logo shows instead.
bool isPlaceholderDescription(const std::string& text) {
    // The whole text must match, with the same case and spacing; anything else counts as a real
    // description.
    return text.empty() || text == "Primara Pixtorn Preset" || text == "Your Preset" || text == "Primara Pixtorn";
}

// The compact arrangement, in a content view `width` points wide: two rows of boxes, the
// master, filter, crush and fire boxes with the logo beside them above; reverb, auto-pan and
// tremolo with the waveform beside them below.
void arrangeCompact(const MainController& panel, pv::Arrangement& arrangement, CGFloat width) {
    // The upper row runs from 4 to 88 and the lower one starts at 92, so the arrangement ends at
    // 176.
    constexpr CGFloat kKnob = 36, kKnobY = 26, kRowHeight = 84, kGap = 8;
    constexpr CGFloat kTop = 4, kBottom = kTop + kRowHeight + 4;
    // A box has no outlet of its own and is reached as the parent of one of its knobs. This relies
    // on loadView adding the knobs directly to their box.
    const auto box = [](const auto& outlet) { return outlet.lock()->superview(); };
    const auto knobs = [](std::initializer_list<std::shared_ptr<UIView>> list) {
        return std::vector<std::shared_ptr<UIView>>(list);
    };
    CGFloat x = 0;
    // Hands out frames from left to right and moves x past the box and its gap, so the order of
    // the calls is the order on screen. The four upper boxes take 184, 124, 130 and 130 plus four
    // gaps of 8, which leaves x at 600.
    const auto next = [&](CGFloat boxWidth, CGFloat y) {
        const CGRect frame(x, y, boxWidth, kRowHeight);
        x += boxWidth + kGap;
        return frame;
    };
    const auto master = box(panel.mainVolumeKnob);
    pv::arrangeKnobBox(arrangement, master, next(184, kTop), panel.monoToggle.lock(),
                       knobs({panel.mainVolumeKnob.lock(), panel.limiterLevelKnob.lock(), panel.glideKnob.lock()}),
                       kKnob, kKnobY);
    // The title leaves room for "Mono" beside the switch.
    const CGRect monoSwitch = panel.monoToggle.lock()->frame();
    // The "Mono" caption and the heading have no outlets. The caption is found as the subview
    // right after the switch and the heading as the first one, so loadView must keep adding them
    // in that order.
    const auto& masterViews = master->subviews();
    const auto mono = std::find(masterViews.begin(), masterViews.end(), panel.monoToggle.lock());
    if (mono != masterViews.end() && std::next(mono) != masterViews.end())
        arrangement.place(*std::next(mono), CGRect(monoSwitch.minX() - 44, 7, 40, 14));
    // Both texts are measured back from the switch. With the switch at 130, the caption spans 86
    // to 126 and the heading 8 to 78.
    arrangement.place(masterViews.front(), CGRect(8, 4, monoSwitch.minX() - 60, 20));
    pv::arrangeKnobBox(arrangement, box(panel.cutoffKnob), next(124, kTop), nullptr,
                       knobs({panel.cutoffKnob.lock(), panel.rezKnob.lock()}), kKnob, kKnobY);
    pv::arrangeKnobBox(arrangement, box(panel.crusherAmountKnob), next(130, kTop), panel.crusherToggle.lock(),
                       knobs({panel.crusherAmountKnob.lock()}), kKnob, kKnobY);
    arrangement.place(panel.bitRateStepParamLabel.lock(), CGRect(64, 30, 48, 26));
    pv::arrangeKnobBox(arrangement, box(panel.distortionAmountKnob), next(130, kTop), panel.distortionToggle.lock(),
                       knobs({panel.distortionAmountKnob.lock()}), kKnob, kKnobY);
    // The logo (or the description) in the rest of the upper row.
    const CGFloat rest = std::max<CGFloat>(0, width - x);
    // The logo is at most 160 wide and centred in what is left. A content width of 804 leaves 204
    // after the boxes, so the logo starts at 622; a width of 700 leaves 100 and the logo shrinks
    // to that. The description takes the whole remainder.
    const CGFloat logoWidth = std::min<CGFloat>(160, rest);
    arrangement.place(panel.logoImageInfoText.lock(),
                      CGRect(x + (rest - logoWidth) / 2, kTop + (kRowHeight - 20) / 2, logoWidth, 20));
    arrangement.place(panel.labelInfoTextDisplay.lock(), CGRect(x, kTop + (kRowHeight - 20) / 2, rest, 20));

    // The lower row starts again at the left edge. Its three knob boxes and gaps take 456 points.
    x = 0;
    pv::arrangeKnobBox(arrangement, box(panel.verbSizeKnob), next(184, kBottom), panel.verbToggle.lock(),
                       knobs({panel.verbSizeKnob.lock(), panel.verbLoCutKnob.lock(), panel.verbMixKnob.lock()}), kKnob,
                       kKnobY);
    pv::arrangeKnobBox(arrangement, box(panel.autoPanRateKnob), next(124, kBottom), nullptr,
                       knobs({panel.autoPanRateKnob.lock(), panel.autoPanDepthKnob.lock()}), kKnob, kKnobY);
    // viewDidAppear takes the text size for the whole panel from this label, so it is fitted on
    // its own here.
    pv::fitReferenceLabel(arrangement, panel.labelAutoPan.lock(), kCompactTextSize);
    pv::arrangeKnobBox(arrangement, box(panel.tremoloRateKnob), next(124, kBottom), nullptr,
                       knobs({panel.tremoloRateKnob.lock(), panel.tremoloDepthKnob.lock()}), kKnob, kKnobY);
    // The waveform fills the rest of the lower row.
    const auto container = panel.fftContainer.lock();
    // The minimum of 16 keeps the inner width, which loses 8 at each side, from going negative in
    // a narrow area.
    const CGFloat plotWidth = std::max<CGFloat>(16, width - x);
    arrangement.place(container->superview(), CGRect(x, kBottom, plotWidth, kRowHeight));
    arrangement.place(container, CGRect(8, 8, plotWidth - 16, kRowHeight - 16));
    arrangement.place(panel.fftLinePlaceHolder.lock(), CGRect(8, kRowHeight / 2, plotWidth - 16, 1));
}

// The low arrangement, in a content view of `size`: the compact arrangement's two rows of boxes
// over the whole width, each box's heading and switch in a column beside its knobs.
void arrangeLow(const MainController& panel, pv::Arrangement& arrangement, CGSize size) {
    constexpr CGFloat kGap = 8, kTop = 2;
    // The 6 points are 2 above, 2 between and 2 below the rows. A height of 150 gives rows of 72,
    // the lower one starting at 76 and ending at 148. Rounding down keeps the rows inside the
    // area.
    const CGFloat rowHeight = std::floor((size.height - 6) / 2), bottom = kTop + rowHeight + 2;
    const CGFloat knob = pv::lowKnobSize(rowHeight);
    const auto box = [](const auto& outlet) { return outlet.lock()->superview(); };
    CGFloat x = 0;
    // The box width follows from the number of knobs, the knob size and the heading column. The
    // same column width is passed again to arrangeLowKnobBox, and the two must agree or the knobs
    // would not fit their box.
    const auto next = [&](std::size_t knobs, CGFloat column, CGFloat y) {
        const CGRect frame(x, y, pv::lowKnobBoxWidth(knobs, knob, column), rowHeight);
        x += frame.width() + kGap;
        return frame;
    };
    // The master box's column holds "Mono" beside its switch below the heading.
    const auto master = box(panel.mainVolumeKnob);
    pv::arrangeLowKnobBox(arrangement, master, next(3, 84, kTop), panel.monoToggle.lock(),
                          {panel.mainVolumeKnob.lock(), panel.limiterLevelKnob.lock(), panel.glideKnob.lock()}, knob, 84);
    const auto& masterViews = master->subviews();
    const auto mono = std::find(masterViews.begin(), masterViews.end(), panel.monoToggle.lock());
    // Placed after arrangeLowKnobBox so that this position is the one that stands. The caption
    // ends at 37, just before the switch at 38, which is why this box has the widest column.
    arrangement.place(panel.monoToggle.lock(), CGRect(38, 24, pv::kCompactSwitchSize.width, pv::kCompactSwitchSize.height));
    if (mono != masterViews.end() && std::next(mono) != masterViews.end())
        arrangement.place(*std::next(mono), CGRect(3, 27, 34, 14));
    pv::arrangeLowKnobBox(arrangement, box(panel.cutoffKnob), next(2, 56, kTop), nullptr,
                          {panel.cutoffKnob.lock(), panel.rezKnob.lock()}, knob, 56);
    // The frame is kept because the step label below takes its width from it: it starts where the
    // 58-point column ends and stops 4 short of the box's right edge.
    const CGRect crush = next(1, 58, kTop);
    pv::arrangeLowKnobBox(arrangement, box(panel.crusherAmountKnob), crush, panel.crusherToggle.lock(),
                          {panel.crusherAmountKnob.lock()}, knob, 58);
    arrangement.place(panel.bitRateStepParamLabel.lock(), CGRect(58, 4, crush.width() - 62, 22));
    pv::arrangeLowKnobBox(arrangement, box(panel.distortionAmountKnob), next(1, 58, kTop),
                          panel.distortionToggle.lock(), {panel.distortionAmountKnob.lock()}, knob, 58);
    const CGFloat rest = std::max<CGFloat>(0, size.width - x);
    const CGFloat logoWidth = std::min<CGFloat>(160, rest);
    arrangement.place(panel.logoImageInfoText.lock(),
                      CGRect(x + (rest - logoWidth) / 2, kTop + (rowHeight - 20) / 2, logoWidth, 20));
    arrangement.place(panel.labelInfoTextDisplay.lock(), CGRect(x, kTop + (rowHeight - 20) / 2, rest, 20));

    x = 0;
    pv::arrangeLowKnobBox(arrangement, box(panel.verbSizeKnob), next(3, 62, bottom), panel.verbToggle.lock(),
                          {panel.verbSizeKnob.lock(), panel.verbLoCutKnob.lock(), panel.verbMixKnob.lock()}, knob, 62);
    pv::arrangeLowKnobBox(arrangement, box(panel.autoPanRateKnob), next(2, 68, bottom), nullptr,
                          {panel.autoPanRateKnob.lock(), panel.autoPanDepthKnob.lock()}, knob, 68);
    pv::fitReferenceLabel(arrangement, panel.labelAutoPan.lock(), kCompactTextSize);
    pv::arrangeLowKnobBox(arrangement, box(panel.tremoloRateKnob), next(2, 80, bottom), nullptr,
                          {panel.tremoloRateKnob.lock(), panel.tremoloDepthKnob.lock()}, knob, 80);
    const auto container = panel.fftContainer.lock();
    // As in the compact rows, the minimum keeps the waveform's inner width positive, here 4 points
    // at the least.
    const CGFloat plotWidth = std::max<CGFloat>(16, size.width - x);
    arrangement.place(container->superview(), CGRect(x, bottom, plotWidth, rowHeight));
    arrangement.place(container, CGRect(6, 6, plotWidth - 12, rowHeight - 12));
    arrangement.place(panel.fftLinePlaceHolder.lock(), CGRect(6, rowHeight / 2, plotWidth - 12, 1));
}

} // namespace

// The order is fixed: bindParameters pairs this list with its parameters by position. An outlet
// whose control does not exist yet gives a null entry.
std::vector<std::shared_ptr<ParameterController>> MainController::boundControls() const {
    return {mainVolumeKnob.lock(),   crusherToggle.lock(),    crusherAmountKnob.lock(), limiterLevelKnob.lock(),
            cutoffKnob.lock(),       rezKnob.lock(),          glideKnob.lock(),         distortionToggle.lock(),
            distortionAmountKnob.lock(), verbToggle.lock(),   verbSizeKnob.lock(),      verbLoCutKnob.lock(),
            verbMixKnob.lock(),      autoPanRateKnob.lock(),  autoPanDepthKnob.lock(),  tremoloRateKnob.lock(),
            tremoloDepthKnob.lock(), monoToggle.lock()};
}

void MainController::bindParameters() {
    // Entry i belongs to entry i of boundControls, so a control added there needs its parameter at
    // the same place here, and the array size must grow with it. A swap would make a knob drive
    // the wrong parameter without any error.
    static constexpr std::array<P, 18> kParameters{
        P::mainVolume,   P::crushEnable, P::crushAmount, P::limiterAmount, P::cutoff,      P::resonance,
        P::glideTime,    P::distortionEnable, P::distortionAmount, P::verbEnable, P::verbSize, P::verbLoCut,
        P::verbMix,      P::autopanRate, P::autopanDepth, P::tremoloRate,  P::tremoloDepth, P::monoEnable};
    // The qualified name calls this class's list even if a subclass overrides boundControls, so
    // the positions still match the table. The controls are used without a null check, so the view
    // must be loaded first.
    const auto controls = MainController::boundControls();
    for (std::size_t i = 0; i < kParameters.size(); ++i)
        controls[i]->setParameter(conductor ? conductor->parameter(kParameters[i]) : nullptr);
}

void MainController::loadView() {
    auto root = pv::panelRootView();
    setView(root);
    // The boxes sit in a content view whose left edge follows `mainLeftConstraint`.
    auto content = pv::addContentView(*root, CGRect(16, 0, 992, 400));
    UIView& v = *content;

    auto plotBox = pv::addBox(v, CGRect(0, 12, 992, 110));
    auto container = UIView::create(CGRect(8, 8, 976, 94));
    container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    plotBox->addSubview(container);
    fftContainer = container;
    // The placeholder line lies over the plot area, outside the container that the plot empties.
    auto line = UIView::create(CGRect(8, 55, 976, 1));
    line->setBackgroundColor(UIColor::white(0.5));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    plotBox->addSubview(line);
    fftLinePlaceHolder = line;
    auto info = UIView::create<UILabel>(CGRect(0, 128, 760, 20));
    info->setFont(UIFont::systemFont(12));
    info->setTextColor(UIColor::white(0.8));
    info->setHidden(true);
    v.addSubview(info);
    labelInfoTextDisplay = info;
    auto logo = UIView::create<UIImageView>(CGRect(0, 128, 160, 20));
    // Where the preset tells nothing of itself, the product's fox stands in its place.
    logo->setImage(UIImage::named("foxStop_0"));
    logo->setContentMode(UIViewContentMode::scaleAspectFit);
    v.addSubview(logo);
    logoImageInfoText = logo;

    // Places 60-point knobs every 78 points and stores each through its outlet pointer. Three
    // knobs from 14 start at 14, 92 and 170 and end at 230, inside the master box's 250.
    const auto knobRow = [&](UIView& box, std::initializer_list<std::pair<std::weak_ptr<ImageKnob>*, const char*>> knobs,
                             CGFloat x) {
        for (auto [outlet, name] : knobs) {
            *outlet = pv::addKnob(box, CGRect(x, 44, 60, 60), name);
            x += 78;
        }
    };
    auto master = pv::addBox(v, CGRect(0, 156, 250, 128));
    // The order in which this box is filled matters: both small arrangements take its first
    // subview as the heading and the one after monoToggle as the "Mono" caption.
    pv::addTitle(*master, CGRect(10, 6, 120, 16), "MASTER");
    knobRow(*master, {{&mainVolumeKnob, "Volume"}, {&limiterLevelKnob, "Limiter"}, {&glideKnob, "Glide"}}, 14);
    monoToggle = pv::addToggle(*master, CGRect(188, 6, 48, 22));
    pv::addCaption(*master, CGRect(140, 10, 44, 14), "Mono");
    legatoToggle = pv::addToggle(*master, CGRect(110, 6, 30, 22));
    legatoToggle.lock()->setHidden(true);

    auto filter = pv::addBox(v, CGRect(260, 156, 172, 128));
    pv::addTitle(*filter, CGRect(10, 6, 120, 16), "FILTER");
    knobRow(*filter, {{&cutoffKnob, "Cutoff"}, {&rezKnob, "Rez"}}, 14);

    auto crusher = pv::addBox(v, CGRect(442, 156, 172, 128));
    pv::addTitle(*crusher, CGRect(10, 6, 100, 16), "CRUSH");
    crusherToggle = pv::addToggle(*crusher, CGRect(112, 6, 48, 22));
    knobRow(*crusher, {{&crusherAmountKnob, "Amount"}}, 14);
    auto bitRate = pv::addStepLabel(*crusher, CGRect(96, 56, 60, 30));
    bitRate->setHidden(true);
    bitRateStepParamLabel = bitRate;

    auto distortion = pv::addBox(v, CGRect(624, 156, 172, 128));
    pv::addTitle(*distortion, CGRect(10, 6, 100, 16), "FIRE");
    distortionToggle = pv::addToggle(*distortion, CGRect(112, 6, 48, 22));
    knobRow(*distortion, {{&distortionAmountKnob, "Power"}}, 14);

    auto reverb = pv::addBox(v, CGRect(0, 292, 330, 100));
    pv::addTitle(*reverb, CGRect(10, 6, 100, 16), "REVERB");
    verbToggle = pv::addToggle(*reverb, CGRect(270, 6, 48, 22));
    // These knobs are 52 points instead of 60 because the lower boxes are 100 high, not 128.
    for (auto [outlet, name, x] : {std::tuple{&verbSizeKnob, "Size", 30.0}, std::tuple{&verbLoCutKnob, "Lo Cut", 130.0},
                                   std::tuple{&verbMixKnob, "Mix", 230.0}})
        *outlet = pv::addKnob(*reverb, CGRect(x, 28, 52, 52), name);

    auto autopan = pv::addBox(v, CGRect(340, 292, 220, 100));
    labelAutoPan = pv::addTitle(*autopan, CGRect(10, 6, 120, 16), "AUTO PAN");
    autoPanRateKnob = pv::addKnob(*autopan, CGRect(30, 28, 52, 52), "Rate");
    autoPanDepthKnob = pv::addKnob(*autopan, CGRect(130, 28, 52, 52), "Depth");

    auto tremolo = pv::addBox(v, CGRect(570, 292, 226, 100));
    pv::addTitle(*tremolo, CGRect(10, 6, 120, 16), "TREMOLO");
    tremoloRateKnob = pv::addKnob(*tremolo, CGRect(30, 28, 52, 52), "Rate");
    tremoloDepthKnob = pv::addKnob(*tremolo, CGRect(130, 28, 52, 52), "Depth");

    // The trailing constant is negative because it is measured from the root's right edge inwards.
    // The left constraint is kept in a member so that later passes can change its constant.
    mainLeftConstraint = content->leadingAnchor().constraint(root->leadingAnchor(), 16);
    mainRightConstraint = content->trailingAnchor().constraint(root->trailingAnchor(), -16);
    NSLayoutConstraint::activate({mainLeftConstraint, mainRightConstraint, content->topAnchor().constraint(root->topAnchor()),
                                  content->bottomAnchor().constraint(root->bottomAnchor())});

    // A panel area smaller than the design gets the compact arrangement, laid out anew at each
    // layout pass (the margins above follow the width).
    std::weak_ptr<MainController> weak = std::static_pointer_cast<MainController>(shared_from_this());
    // The root view owns both the closure and the content, so the closure holds the content and
    // the panel weakly.
    std::weak_ptr<UIView> weakContent = content;
    pv::installCompactArrangement(*root, [weak, weakContent](pv::Arrangement& arrangement, const UIView&) {
        auto self = weak.lock();
        auto boxes = weakContent.lock();
        if (!self || !boxes) return;
        // Chosen anew at each pass from the content's current size, so a resized area can move
        // from one arrangement to the other.
        if (pv::isLowArea(boxes->bounds().size)) arrangeLow(*self, arrangement, boxes->bounds().size);
        else arrangeCompact(*self, arrangement, boxes->bounds().width());
    });
}

void MainController::viewWillAppear(bool animated) {
    ControlPanel::viewWillAppear(animated);
    // If there is still no conductor when the delayed block runs, createOutputPlot leaves
    // didCreatePlot false and the next appearance tries again.
    if (didCreatePlot) resumeFFTPlot();
    else onMainAs<MainController>([](MainController& panel) { panel.createOutputPlot(); }, 0.1);
    updateInfoText();
}

void MainController::viewDidAppear(bool animated) {
    // Bound at each appearance, so a conductor set or replaced while the panel was away is picked
    // up, and before the base class does its own appearance work.
    bindParameters();
    ControlPanel::viewDidAppear(animated);
    const CGFloat width = view()->frame().width();
    if (pv::isPhone()) {
        if (width <= kCompactWidth) {
            // The reference label fits its text at the width the panel's arrangement gives it.
            view()->layoutIfNeeded();
            // One size is taken from the "AUTO PAN" label and used for the whole panel, so that
            // the texts match instead of each shrinking by itself. A label that fits at 10 gives
            // the sizes 10 and 11.
            const CGFloat size = labelAutoPan.lock()->fontSizeToFitWidth();
            pv::setLabelFontSizes(view(), size, size + 1);
        }
        if (width < kCompactWidth) pv::setConstraintConstant(*mainLeftConstraint, 4);
    }
    // The program never runs as a mobile application on a desktop: the placeholder always goes.
    fftLinePlaceHolder.lock()->setHidden(true);
    isFirstLoad = false;
}

void MainController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // This applies to the plug-in, where the host can resize the view while it is open. Before the
    // panel is loaded the pass stops here.
    if (!conductor || conductor->deliverable != Deliverable::plugIn || !isLoaded) return;
    const CGFloat width = view()->frame().width();
    // Set in both directions, so widening the window again restores the 16-point margin.
    pv::setConstraintConstant(*mainLeftConstraint, width < kCompactWidth ? 2 : 16);
    if (pv::isPhone()) pv::setLabelFontSizes(view(), 9, 14);
    // The same limit as in updateInfoText: at this width and below, the logo stands in for the
    // description.
    if (width <= kCompactWidth) {
        labelInfoTextDisplay.lock()->setText("");
        logoImageInfoText.lock()->setHidden(false);
    }
    // The plot is resized after a short delay and then one more turn of the main queue, and the
    // container's size is read in that last step, so the plot gets the size that holds by then.
    // Weak references cover a panel closed in between.
    onMainAs<MainController>(
        [](MainController& panel) {
            auto container = panel.fftContainer.lock();
            for (const auto& sub : container->subviews())
                if (auto plot = std::dynamic_pointer_cast<VLNodeOutputPlot>(sub)) {
                    std::weak_ptr<VLNodeOutputPlot> weak = plot;
                    DispatchQueue::main()->async([weak, container = std::weak_ptr<UIView>(container)] {
                        auto p = weak.lock();
                        auto c = container.lock();
                        if (p && c) p->setFrame(CGRect(0, 0, c->frame().width(), c->frame().height()));
                    });
                    break;
                }
        },
        0.05);
}

void MainController::viewWillDisappear(bool animated) {
    ControlPanel::viewWillDisappear(animated);
    pauseFFTPlot();
    stopObserving();
}

// The base class handles the notification first; the description is then read from the conductor's
// current preset.
void MainController::presetLoadedNotification(const Notification& notification) {
    ControlPanel::presetLoadedNotification(notification);
    updateInfoText();
}

// Runs its work through onMainAs. Without a conductor or a current preset it returns and leaves
// the label and logo as they were.
void MainController::updateInfoText() {
    onMainAs<MainController>([](MainController& panel) {
        if (!panel.conductor || !panel.conductor->currentPreset) return;
        const std::string& text = panel.conductor->currentPreset->infoText;
        auto label = panel.labelInfoTextDisplay.lock();
        auto logo = panel.logoImageInfoText.lock();
        // The description needs both a real text and a view wider than 812. Otherwise the label is
        // emptied rather than hidden, which lets the logo show alone in the same place.
        if (!isPlaceholderDescription(text) && panel.view()->frame().width() > kCompactWidth) {
            logo->setHidden(true);
            label->setHidden(false);
            label->setText(text);
        } else {
            label->setText("");
            logo->setHidden(false);
        }
    });
}

void MainController::createOutputPlot() {
    // A second call does nothing, so the delayed call from viewWillAppear and the one from
    // startFFTDisplay can both happen without adding two plots.
    if (!conductor || outputPlot) return;
    auto container = fftContainer.lock();
    // The list is copied because removing a view changes the container's own list, which would
    // upset a loop running over it.
    for (const auto& sub : std::vector(container->subviews())) sub->removeFromSuperview();
    const CGRect frame = container->frame();
    // The plot takes the container's size but starts at zero, since its frame is in the
    // container's coordinates.
    outputPlot = VLNodeOutputPlot::create(conductor->instrument->masterAmplifier,
                                          CGRect(0, 0, frame.width(), frame.height()), 1024);
    outputPlot->setShouldMirror(true);
    outputPlot->setShouldCenterYAxis(true);
    // An alpha of zero lets the box behind the waveform show through.
    outputPlot->setBackgroundColor(UIColor(0.2431, 0.2431, 0.2627, 0));
    outputPlot->setColor(UIColor(0.9333, 0.9333, 0.9529, 1));
    outputPlot->setGain(1.4f);
    outputPlot->setShouldFill(true);
    // It follows the container, which the panel's arrangement sizes for the panel area.
    outputPlot->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    container->addSubview(outputPlot);
    auto tap = UIGestureRecognizer::create<UITapGestureRecognizer>();
    std::weak_ptr<MainController> weak = std::static_pointer_cast<MainController>(shared_from_this());
    // The plot owns the recognizer and the panel owns the plot, so the handler holds the panel
    // weakly.
    tap->addTarget([weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->audioPlotToggled();
    });
    outputPlot->addGestureRecognizer(tap);
    didCreatePlot = true;
}

// Flips the stored flag and passes it to the first output plot in the container. With no plot
// there, just the flag changes.
void MainController::toggleAudioPlotFill() {
    isAudioPlotFilled = !isAudioPlotFilled;
    for (const auto& sub : fftContainer.lock()->subviews())
        if (auto plot = std::dynamic_pointer_cast<VLNodeOutputPlot>(sub)) {
            plot->setShouldFill(isAudioPlotFilled);
            break;
        }
}

void MainController::audioPlotToggled() { toggleAudioPlotFill(); }

void MainController::startFFTDisplay() {
    // Before the view is loaded there is no container to put a plot in. Creation comes before
    // resuming, so that the search in resumeFFTPlot sees the container's final contents.
    if (!isLoaded) return;
    createOutputPlot();
    resumeFFTPlot();
}

// Hands the work to the first VLNodeFFTPlot in the container on a later turn of the main queue. If
// the container has none, the work is dropped; if the plot is gone by then, nothing runs.
void MainController::withFFTPlot(std::function<void(VLNodeFFTPlot&)> work) {
    for (const auto& sub : fftContainer.lock()->subviews())
        if (auto plot = std::dynamic_pointer_cast<VLNodeFFTPlot>(sub)) {
            std::weak_ptr<VLNodeFFTPlot> weak = plot;
            DispatchQueue::main()->async([weak, work = std::move(work)] {
                if (auto p = weak.lock()) work(*p);
            });
            // The return is needed as well as quick: the work has been moved into the block, so a
            // second match would receive an empty function.
            return;
        }
}

// Pausing and resuming both go through the main queue, which runs its blocks in order, so a pause
// followed by a resume leaves the plot running.
void MainController::pauseFFTPlot() {
    withFFTPlot([](VLNodeFFTPlot& plot) { plot.pause(); });
}

void MainController::resumeFFTPlot() {
    withFFTPlot([](VLNodeFFTPlot& plot) { plot.resume(); });
}

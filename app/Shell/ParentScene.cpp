#include "app/Shell/ParentController.hpp"

#include "app/Extensions/PlaceFromArchive.hpp"
#include "app/Shell/IntroController.hpp"
#include "app/controls/KeyboardContainer.hpp"
#include "app/controls/NavButton.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "app/controls/RecordButton.hpp"
#include "app/controls/StepLabel.hpp"
#include "app/controls/SynthKeyboard.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/controls/TempoLabel.hpp"
#include "app/controls/TopNavButton.hpp"
#include "app/controls/VLVerticalPad.hpp"

#include "framework/Common/MIDI/VLBluetoothMIDIButton.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIFont.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIStoryboard.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The layout is drawn for the pad's 1024 by 768 points, which the pad's screen scales. In a
// window of another size (a phone's 812 by 375) the bars and the control row keep their heights
// and spread over the window's width, and the panel area and the keyboard area share the height
// left between the bars as they share it at the design size.
constexpr CGSize kDesignSize{1024, 768};
constexpr CGFloat kBarY = 8;
constexpr CGFloat kBarHeight = 36;
constexpr CGRect kPanelArea(0, 52, 1024, 440);
constexpr CGFloat kRowY = 8;
constexpr CGFloat kRowHeight = 52;
constexpr CGFloat kKeyboardHeight = 224;

// The panel area's height in a root view `height` points high.
CGFloat panelAreaHeight(CGFloat height) {
    const CGFloat shared = std::max<CGFloat>(0, height - kPanelArea.minY() - kRowHeight);
    return std::round(shared * kPanelArea.height() / (kPanelArea.height() + kKeyboardHeight));
}

// A view of a bar with its frame at the design size.
struct Placed {
    std::weak_ptr<UIView> view;
    CGRect designFrame;
};

// The views of the two bars, spread over `width` as over the design width.
void spread(const std::vector<Placed>& views, CGFloat width) {
    const CGFloat scale = width / kDesignSize.width;
    for (const auto& placed : views)
        if (auto view = placed.view.lock())
            view->setFrame(CGRect(std::round(placed.designFrame.minX() * scale), placed.designFrame.minY(),
                                  std::round(placed.designFrame.maxX() * scale) -
                                      std::round(placed.designFrame.minX() * scale),
                                  placed.designFrame.height()));
}

const UIColor kBackground(0.09, 0.09, 0.1, 1);
const UIColor kTextColor(0.85, 0.85, 0.85, 1);

std::shared_ptr<UILabel> label(const std::shared_ptr<UIView>& parent, CGRect frame, const std::string& text,
                               CGFloat size) {
    auto view = UIView::create<UILabel>(frame);
    view->setText(text);
    view->setTextColor(kTextColor);
    view->setFont(UIFont::systemFont(size));
    view->setTextAlignment(NSTextAlignment::center);
    parent->addSubview(view);
    return view;
}

// A display of the control row: light centred figures on the row's dark ground.
void readout(UILabel& display) {
    display.setTextColor(kTextColor);
    display.setTextAlignment(NSTextAlignment::center);
}

// An action without the sender, holding the screen weakly.
void connect(UIControl& control, const std::shared_ptr<ParentController>& screen, unsigned events,
             void (ParentController::*action)()) {
    std::weak_ptr<ParentController> weak = screen;
    control.addTarget(events, [weak, action](UIControl&, const UIEvent*) {
        if (auto s = weak.lock()) ((*s).*action)();
    });
}

template <class Action>
void onTouchDown(UIControl& control, const std::shared_ptr<ParentController>& screen, Action action) {
    control.addTarget(screen, action, UIControlEventTouchDown);
}

} // namespace

void buildParentScene(ParentController& screen) {
    const auto self = std::static_pointer_cast<ParentController>(screen.shared_from_this());
    const auto& root = screen.view();
    root->setBackgroundColor(kBackground);

    // The navigation bar.
    screen.mainButton = place<TopNavButton>(root, CGRect(8, kBarY, 80, kBarHeight), "MAIN");
    screen.pcmButton = place<TopNavButton>(root, CGRect(92, kBarY, 80, kBarHeight), "LAYERS");
    screen.fxButton = place<TopNavButton>(root, CGRect(176, kBarY, 80, kBarHeight), "FX");
    screen.seqButton = place<TopNavButton>(root, CGRect(260, kBarY, 80, kBarHeight), "SEQ");

    auto headsUp = UIView::create(CGRect(352, 6, 240, 40));
    headsUp->setBackgroundColor(UIColor(0.02, 0.05, 0.04, 1));
    root->addSubview(headsUp);
    screen.headsUpView = headsUp;
    screen.displayLabel = label(headsUp, CGRect(6, 0, 228, 40), "Primara Pixtorn", 14);
    auto presetLabel = place<UIButton>(root, headsUp->frame());
    screen.presetLabelButton = presetLabel;
    presetLabel->addTarget(self, &ParentController::displayLabelButtonTouchDown, UIControlEventTouchDown);

    screen.wheelsHeaderButton = place<SynthUIButton>(root, CGRect(600, kBarY, 40, kBarHeight), "W");
    screen.panicHeaderButton = place<PresetUIButton>(root, CGRect(644, kBarY, 40, kBarHeight), "!");
    auto left = place<UIButton>(root, CGRect(690, kBarY, 36, kBarHeight));
    auto right = place<UIButton>(root, CGRect(730, kBarY, 36, kBarHeight));
    // The dice: a die's face showing five.
    auto dice = place<UIButton>(root, CGRect(770, kBarY, 36, kBarHeight), "\u2684");
    dice->titleLabel()->setFont(UIFont::systemFont(26));
    // The arrows show from the first frame, before any preset has loaded.
    left->setImage(UIImage::named("left-arrow"), UIControlStateNormal);
    right->setImage(UIImage::named("right-arrow"), UIControlStateNormal);
    screen.leftButton = left;
    screen.rightButton = right;
    screen.diceButton = dice;
    connect(*left, self, UIControlEventTouchUpInside, &ParentController::leftPresetPressed);
    connect(*right, self, UIControlEventTouchUpInside, &ParentController::rightPresetPressed);
    connect(*dice, self, UIControlEventTouchUpInside, &ParentController::randomPressed);
    screen.saveButton = place<PresetUIButton>(root, CGRect(812, kBarY, 64, kBarHeight), "SAVE");
    screen.aboutButton = place<TopNavButton>(root, CGRect(880, kBarY, 64, kBarHeight), "ABOUT");
    screen.moreButton = place<TopNavButton>(root, CGRect(948, kBarY, 68, kBarHeight), "MORE");

    // The panel area.
    auto container = UIView::create(kPanelArea);
    container->setClipsToBounds(true);
    root->addSubview(container);
    screen.topContainerView = container;

    // The control row; it moves with the keyboard area, its top following the panel area's
    // bottom plus the keyboard constraint's constant.
    auto row = UIView::create(CGRect(0, kPanelArea.maxY(), 1024, kRowHeight));
    row->setBackgroundColor(kBackground);
    root->addSubview(row);
    screen.settingsButton = place<SynthUIButton>(row, CGRect(8, kRowY, 70, kBarHeight), "MIDI");
    screen.bluetoothButton = place<VLBluetoothMIDIButton>(row, CGRect(82, kRowY, 44, kBarHeight), "BT");
    screen.midiLearnButton = place<NavButton>(row, CGRect(130, kRowY, 70, kBarHeight), "LEARN");
    screen.midiPanicButton = place<PresetUIButton>(row, CGRect(204, kRowY, 70, kBarHeight), "PANIC");
    auto record = place<RecordButton>(row, CGRect(278, kRowY, 44, kBarHeight));
    screen.recordButton = record;
    // Its dot, drawn in the button's tint, which selecting and deselecting it change.
    if (auto dot = UIImage::named("record"))
        record->setImage(dot->withRenderingMode(UIImage::RenderingMode::alwaysTemplate), UIControlStateNormal);
    record->setSelected(false);
    screen.holdToggle = place<SynthUIButton>(row, CGRect(326, kRowY, 60, kBarHeight), "HOLD");
    auto link = place<UIButton>(row, CGRect(390, kRowY, 60, kBarHeight), "LINK");
    screen.linkButton = link;
    link->addTarget(self, &ParentController::linkButtonPressedWithSender, UIControlEventTouchUpInside);

    auto minus = place<UIButton>(row, CGRect(460, kRowY, 36, kBarHeight), "-");
    auto tempo = place<TempoLabel>(row, CGRect(500, kRowY, 70, kBarHeight));
    screen.tempoLabel = tempo;
    tempo->setUserInteractionEnabled(true);
    readout(*tempo);
    screen.tempoDecimalLabel = label(row, CGRect(572, kRowY, 20, kBarHeight), "0", 12);
    auto plus = place<UIButton>(row, CGRect(596, kRowY, 36, kBarHeight), "+");
    for (const auto& button : {minus, plus}) {
        button->addTarget(self, &ParentController::plusminusTouchEnded,
                          UIControlEventTouchUpInside | UIControlEventTouchUpOutside | UIControlEventTouchCancel);
    }
    onTouchDown(*minus, self, &ParentController::minusTouchDown);
    onTouchDown(*plus, self, &ParentController::plusTouchDown);

    auto octaveDown = place<UIButton>(row, CGRect(650, kRowY, 36, kBarHeight), "-");
    auto octave = place<StepLabel>(row, CGRect(690, kRowY, 50, kBarHeight));
    octave->setUserInteractionEnabled(true);
    readout(*octave);
    screen.octaveLabel = octave;
    auto octaveUp = place<UIButton>(row, CGRect(744, kRowY, 36, kBarHeight), "+");
    onTouchDown(*octaveDown, self, &ParentController::minusOctaveTouchDown);
    onTouchDown(*octaveUp, self, &ParentController::plusOctaveTouchDown);

    screen.configureKeyboardButton = place<SynthUIButton>(row, CGRect(800, kRowY, 70, kBarHeight), "KEYS");
    screen.wheelsButton = place<SynthUIButton>(row, CGRect(874, kRowY, 70, kBarHeight), "WHEELS");
    auto height = place<UIButton>(row, CGRect(948, kRowY, 68, kBarHeight), "SIZE");
    screen.hideKeyboardButton = height;
    height->addTarget(self, &ParentController::showKeyboardTapped, UIControlEventTouchUpInside);

    // The keyboard area, below the control row: the container's backdrop (which the plug-in
    // hides), the pads and the keyboard.
    auto keyboardArea = UIView::create(CGRect(0, 768 - kKeyboardHeight, 1024, kKeyboardHeight));
    keyboardArea->setBackgroundColor(kBackground);
    root->addSubview(keyboardArea);
    auto backdrop = UIView::create<KeyboardContainer>(keyboardArea->bounds());
    backdrop->setBackgroundColor(kBackground);
    backdrop->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    keyboardArea->addSubview(backdrop);
    screen.keyboardContainerView = backdrop;
    auto top = row->topAnchor().constraint(container->bottomAnchor());
    row->setTranslatesAutoresizingMaskIntoConstraints(false);
    keyboardArea->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({top, row->leftAnchor().constraint(root->leftAnchor()),
                                  row->rightAnchor().constraint(root->rightAnchor()),
                                  row->heightAnchor().constraint(kRowHeight),
                                  keyboardArea->topAnchor().constraint(row->bottomAnchor()),
                                  keyboardArea->bottomAnchor().constraint(root->bottomAnchor()),
                                  keyboardArea->leftAnchor().constraint(root->leftAnchor()),
                                  keyboardArea->rightAnchor().constraint(root->rightAnchor())});
    screen.keyboardTopConstraint = top;

    screen.pitchLabel = label(keyboardArea, CGRect(8, 4, 50, 16), "PITCH", 11);
    screen.modLabel = label(keyboardArea, CGRect(66, 4, 50, 16), "MOD", 11);
    // The pads leave room above and below them for their markers, which stand 23 points over
    // a pad's top at the highest value and 35 points below its bottom at the lowest.
    for (auto pad : {place<VLVerticalPad>(keyboardArea, CGRect(8, 26, 50, 160)),
                     place<VLVerticalPad>(keyboardArea, CGRect(66, 26, 50, 160))}) {
        pad->setBackgroundColor(UIColor::white(0.12));
        pad->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    }
    const auto& pads = keyboardArea->subviews();
    screen.pitchPad = std::dynamic_pointer_cast<VLVerticalPad>(pads[pads.size() - 2]);
    screen.modWheelPad = std::dynamic_pointer_cast<VLVerticalPad>(pads.back());
    auto keyboard = UIView::create<SynthKeyboard>(CGRect(124, 4, 892, 214));
    keyboard->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    keyboardArea->addSubview(keyboard);
    screen.keyboardView_ = keyboard;

    // The bars' views as drawn at the design size, and the window's own layout of them.
    std::vector<Placed> bars;
    for (const auto& parent : {root, std::static_pointer_cast<UIView>(row)})
        for (const auto& view : parent->subviews())
            if (view != container && view != row && view != keyboardArea) bars.push_back({view, view->frame()});
    if (auto display = screen.displayLabel.lock())
        display->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    std::weak_ptr<UIView> weakContainer = container, weakRow = row;
    screen.layOutScene_ = [bars, weakContainer, weakRow](CGSize size) {
        if (size.width <= 0 || size.height <= 0) return;
        spread(bars, size.width);
        const CGFloat panels = panelAreaHeight(size.height);
        if (auto area = weakContainer.lock()) area->setFrame(CGRect(0, kPanelArea.minY(), size.width, panels));
        // The row's top follows the panel area by its constraint while that is active.
        if (auto r = weakRow.lock()) r->setFrame(CGRect(0, kPanelArea.minY() + panels, size.width, kRowHeight));
    };
}

namespace {

// A pop-over segue of the root screen to a scene of another storyboard, anchored at one of
// the screen's views.
UIStoryboard::Segue popover(const std::string& identifier, const std::string& storyboard, const std::string& scene,
                            std::function<std::shared_ptr<UIView>(const ParentController&)> anchor) {
    return {identifier, "ParentController", storyboard, scene, UIStoryboardSegueKind::popover,
            [anchor](UIViewController& source) { return anchor(static_cast<const ParentController&>(source)); }};
}

} // namespace

void registerParentStoryboard() {
    auto board = UIStoryboard::registerStoryboard("Parent");
    // The launch makes this initial scene's controller the root of the program's window.
    board->addScene<ParentController>("ParentController", buildParentScene, true);
    board->addScene<IntroController>("IntroController", {});
    using Anchor = std::shared_ptr<UIView>;
    board->addSegue(popover("SegueToSave", "PresetsPanel", "PresetSavePopOver",
                            [](const ParentController& s) -> Anchor { return s.saveButton.lock(); }));
    board->addSegue(popover("SegueToTempo", "PopUps", "TempoPopOverController",
                            [](const ParentController& s) -> Anchor { return s.tempoLabel.lock(); }));
    board->addSegue(popover("SegueToKeySettingsPopOver", "PopUps", "PopUpKeySettingsController",
                            [](const ParentController& s) -> Anchor { return s.configureKeyboardButton.lock(); }));
    board->addSegue(popover("SegueToSettingsPopOver", "PopUps", "PopUpMIDIController",
                            [](const ParentController& s) -> Anchor { return s.settingsButton.lock(); }));
    board->addSegue(popover("SegueToMod", "PopUps", "PopUpMODController",
                            [](const ParentController& s) -> Anchor { return s.wheelsButton.lock(); }));
    board->addSegue({"SegueToEmail", "ParentController", "PopUps", "AppleSignInController", UIStoryboardSegueKind::modal, {}});
    board->addSegue({"SegueToIntro", "ParentController", "", "IntroController", UIStoryboardSegueKind::modal, {}});
}

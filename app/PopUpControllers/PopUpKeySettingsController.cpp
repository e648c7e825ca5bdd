/*
 * Builds a four-row settings panel in code and applies each choice to the on-screen keyboard at
 * once. loadView lays out the controls and viewDidLoad then selects segments from the public
 * fields, so values set before the view loads are the ones shown. A change of segment runs that
 * row's DidChange action, which reads the index and hands it to the matching Changed method, and
 * that one updates the field and tells the delegate. Octaves, labels and key colour travel
 * together through applyToDelegate, while velocity goes to the keyboard directly.
 */
#include "app/PopUpControllers/PopUpKeySettingsController.hpp"

#include "app/PopUpControllers/PopUpKit.hpp"
#include "app/controls/SynthKeyboard.hpp"

#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UILabel.hpp"

void PopUpKeySettingsController::loadView() {
    // A phone's window is shorter than the pop-over's 466 points: there the rows close up and the
    // keyboard picture is shorter (scaled to fit), so all four rows stay on the screen.
    const bool phone = UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone;
    // Distances in points; `title` is the step from a row's label down to its control, so it must
    // stay above the label's height of 22.
    struct Rows {
        CGFloat top, title, segments, gap, picture, height;
    };
    // The height must cover the rows added up. On a phone three sections of 24 + 32 + 8 take y
    // from 8 to 200, the picture and its gap take it to 288, and the last control ends at 344 of
    // 352.
    const Rows rows = phone ? Rows{8, 24, 32, 8, 80, 352} : Rows{14, 26, 34, 14, 120, 466};
    auto root = UIView::create(CGRect(0, 0, 410, rows.height));
    root->setBackgroundColor(UIColor::white(0.1));
    // The view's controls keep these closures and the controller keeps the view, so a strong
    // capture would be a cycle that is never freed.
    const auto changed = [weak = popupkit::weakOf(*this)](void (PopUpKeySettingsController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    CGFloat y = rows.top;
    // Moves the captured y on with each call, so the order of the calls is the order of the rows.
    const auto section = [&](const char* title, const std::vector<std::string>& segments,
                             void (PopUpKeySettingsController::*action)()) {
        popupkit::addLabel(*root, CGRect(20, y, 370, 22), title, 16);
        auto control = popupkit::addSegments(*root, CGRect(20, y + rows.title, 370, rows.segments), segments,
                                             changed(action));
        y += rows.title + rows.segments + rows.gap;
        return control;
    };
    octaveRangeSegment_ = section("OCTAVES", {"1", "2", "3", "4"}, &PopUpKeySettingsController::octaveRangeDidChange);
    labelModeSegment_ = section("KEY LABELS", {"None", "C only", "All"}, &PopUpKeySettingsController::keyLabelDidChange);
    keyboardModeSegment_ =
        section("KEYBOARD", {"Light", "Dark"}, &PopUpKeySettingsController::keyboardModeDidChange);
    popupkit::selectSegment(*keyboardModeSegment_.lock(), 0);
    auto picture = popupkit::add<UIImageView>(*root, CGRect(20, y, 370, rows.picture));
    picture->setImage(UIImage::named("mockup_whitekeys"));
    keyboardImage_ = picture;
    y += rows.picture + rows.gap;
    velocitySegment_ =
        section("VELOCITY", {"Fixed", "Touch", "Inverted"}, &PopUpKeySettingsController::velocityDidChange);
    setView(root);
}

void PopUpKeySettingsController::viewDidLoad() {
    UIViewController::viewDidLoad();
    popupkit::frameView(*view(), popupkit::popUpBorderGrey(), 2, 0);
    for (const auto& segments : {octaveRangeSegment(), labelModeSegment(), keyboardModeSegment(), velocitySegment()})
        if (segments) popupkit::styleSegments(*segments);
    // Counts start at 1 and segments at 0: the default of 2 octaves selects index 1.
    if (auto octaves = octaveRangeSegment()) popupkit::selectSegment(*octaves, octaveRange - 1);
    if (auto labels = labelModeSegment()) popupkit::selectSegment(*labels, labelMode);
    if (darkMode) {
        if (auto picture = keyboardImage()) picture->setImage(UIImage::named("mockup_blackkeys"));
        if (auto mode = keyboardModeSegment()) popupkit::selectSegment(*mode, 1);
    }
    // The cast picks the right segment as long as the enumerators count fixed 0, normal 1,
    // inverted 2, the mapping velocityChanged uses.
    if (auto velocity = velocitySegment()) popupkit::selectSegment(*velocity, static_cast<int>(velocitySetting));
    if (UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone)
        if (auto picture = keyboardImage()) picture->setContentMode(UIViewContentMode::scaleAspectFit);
}

void PopUpKeySettingsController::octaveRangeDidChange() {
    if (auto control = octaveRangeSegment()) octaveRangeChanged(popupkit::selectedSegment(*control));
}

void PopUpKeySettingsController::keyLabelDidChange() {
    if (auto control = labelModeSegment()) labelModeChanged(popupkit::selectedSegment(*control));
}

void PopUpKeySettingsController::keyboardModeDidChange() {
    if (auto control = keyboardModeSegment()) keyboardModeChanged(popupkit::selectedSegment(*control));
}

void PopUpKeySettingsController::velocityDidChange() {
    if (auto control = velocitySegment()) velocityChanged(popupkit::selectedSegment(*control));
}

void PopUpKeySettingsController::closeButton() { dismiss(true); }

void PopUpKeySettingsController::octaveRangeChanged(int segment) {
    octaveRange = segment + 1;
    applyToDelegate();
}

void PopUpKeySettingsController::labelModeChanged(int segment) {
    labelMode = segment;
    applyToDelegate();
}

void PopUpKeySettingsController::keyboardModeChanged(int segment) {
    darkMode = segment == 1;
    if (auto picture = keyboardImage()) picture->setImage(UIImage::named(darkMode ? "mockup_blackkeys" : "mockup_whitekeys"));
    applyToDelegate();
}

void PopUpKeySettingsController::velocityChanged(int segment) {
    // An index other than 1 or 2 falls back to fixed. The field is set before the delegate is
    // looked up, so the choice stays here even without one.
    velocitySetting = segment == 2   ? KeyboardVelocitySetting::inverted
                      : segment == 1 ? KeyboardVelocitySetting::normal
                                     : KeyboardVelocitySetting::fixed;
    const auto owner = delegate.lock();
    if (!owner) return;
    if (auto keyboard = owner->onScreenKeyboard()) keyboard->setVelocitySetting(velocitySetting);
    owner->updateAndSaveAppSettings();
}

// Sends all three values whichever one changed, so the fields must be current before this is
// called.
void PopUpKeySettingsController::applyToDelegate() {
    if (const auto owner = delegate.lock()) owner->applyKeyboardSettings(octaveRange, labelMode, darkMode);
}

#include "app/PopUpControllers/PopUpKeySettingsController.hpp"

#include "app/PopUpControllers/PopUpKit.hpp"
#include "app/controls/SynthKeyboard.hpp"

#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UILabel.hpp"

void PopUpKeySettingsController::loadView() {
    auto root = UIView::create(CGRect(0, 0, 410, 466));
    root->setBackgroundColor(UIColor::white(0.1));
    const auto changed = [weak = popupkit::weakOf(*this)](void (PopUpKeySettingsController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    popupkit::addLabel(*root, CGRect(20, 14, 370, 22), "OCTAVES", 16);
    octaveRangeSegment_ = popupkit::addSegments(*root, CGRect(20, 40, 370, 34), {"1", "2", "3", "4"},
                                                changed(&PopUpKeySettingsController::octaveRangeDidChange));
    popupkit::addLabel(*root, CGRect(20, 88, 370, 22), "KEY LABELS", 16);
    labelModeSegment_ = popupkit::addSegments(*root, CGRect(20, 114, 370, 34), {"None", "C only", "All"},
                                              changed(&PopUpKeySettingsController::keyLabelDidChange));
    popupkit::addLabel(*root, CGRect(20, 162, 370, 22), "KEYBOARD", 16);
    keyboardModeSegment_ = popupkit::addSegments(*root, CGRect(20, 188, 370, 34), {"Light", "Dark"},
                                                 changed(&PopUpKeySettingsController::keyboardModeDidChange));
    popupkit::selectSegment(*keyboardModeSegment_.lock(), 0);
    auto picture = popupkit::add<UIImageView>(*root, CGRect(20, 236, 370, 120));
    picture->setImage(UIImage::named("mockup_whitekeys"));
    keyboardImage_ = picture;
    popupkit::addLabel(*root, CGRect(20, 370, 370, 22), "VELOCITY", 16);
    velocitySegment_ = popupkit::addSegments(*root, CGRect(20, 396, 370, 34), {"Fixed", "Touch", "Inverted"},
                                             changed(&PopUpKeySettingsController::velocityDidChange));
    setView(root);
}

void PopUpKeySettingsController::viewDidLoad() {
    UIViewController::viewDidLoad();
    popupkit::frameView(*view(), popupkit::popUpBorderGrey(), 2, 0);
    for (const auto& segments : {octaveRangeSegment(), labelModeSegment(), keyboardModeSegment(), velocitySegment()})
        if (segments) popupkit::styleSegments(*segments);
    if (auto octaves = octaveRangeSegment()) popupkit::selectSegment(*octaves, octaveRange - 1);
    if (auto labels = labelModeSegment()) popupkit::selectSegment(*labels, labelMode);
    if (darkMode) {
        if (auto picture = keyboardImage()) picture->setImage(UIImage::named("mockup_blackkeys"));
        if (auto mode = keyboardModeSegment()) popupkit::selectSegment(*mode, 1);
    }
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
    velocitySetting = segment == 2   ? KeyboardVelocitySetting::inverted
                      : segment == 1 ? KeyboardVelocitySetting::normal
                                     : KeyboardVelocitySetting::fixed;
    const auto owner = delegate.lock();
    if (!owner) return;
    if (auto keyboard = owner->onScreenKeyboard()) keyboard->setVelocitySetting(velocitySetting);
    owner->updateAndSaveAppSettings();
}

void PopUpKeySettingsController::applyToDelegate() {
    if (const auto owner = delegate.lock()) owner->applyKeyboardSettings(octaveRange, labelMode, darkMode);
}

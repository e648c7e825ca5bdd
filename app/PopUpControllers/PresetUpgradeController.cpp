/*
 * Plays a fixed sequence of messages and fox animations that is driven by two timers alone. Both
 * start in viewDidLoad and run on the main queue: the first changes the text after 3 seconds, the
 * second ends the sequence after 5. Nothing measures real progress.
 */
#include "app/PopUpControllers/PresetUpgradeController.hpp"

#include "app/Extensions/FoxAnimation.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIDevice.hpp"

void PresetUpgradeController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (auto panel = popupView.lock()) {
        panel->layer().setBorderColor(UIColor::black());
        panel->layer().setBorderWidth(4);
        panel->layer().setCornerRadius(20);
    }
    if (auto walk = walkImage.lock()) walk->setImage(foxAnimation("foxWalk_", 12, 1.1));
    if (auto run = runImage.lock()) {
        run->setImage(foxAnimation("foxRun_", 8, 0.3));
        run->setHidden(true);
    }
    if (UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone)
        if (auto top = topConstraint.lock()) top->setConstant(40);
    std::weak_ptr<PresetUpgradeController> weak = std::static_pointer_cast<PresetUpgradeController>(shared_from_this());
    // The timers hold the screen weakly, so one that is released early is not kept alive and the
    // blocks then do nothing.
    DispatchQueue::main()->asyncAfter(3, [weak] {
        auto s = weak.lock();
        if (!s) return;
        if (auto label = s->statusLabel.lock()) label->setText("Less than 5-10 seconds...");
    });
    // Counts from viewDidLoad as well, so it fires about 2 seconds after the first text change.
    // The button is shown only here, at the end of the sequence.
    DispatchQueue::main()->asyncAfter(5, [weak] {
        auto s = weak.lock();
        if (!s) return;
        if (auto label = s->statusLabel.lock()) label->setText("DONE, ENJOY! :)");
        if (auto walk = s->walkImage.lock()) walk->setHidden(true);
        if (auto run = s->runImage.lock()) run->setHidden(false);
        if (auto save = s->saveButton.lock()) save->setHidden(false);
    });
    if (auto save = saveButton.lock())
        save->setCallback([weak](double) {
            if (auto s = weak.lock()) s->dismiss(true);
        });
}

/*
 * Builds the artist screen in code, runs its slide show and routes its taps to web pages.
 * `initWithNibName` loads the portraits, `loadView` places the views, and `viewDidLoad` shows the
 * current portrait. The timer runs from `viewWillAppear` to `viewWillDisappear` and moves
 * `currentImageIndex` on. The picture and the buttons all end in `linkTapped`, which picks between
 * the page and the plug-in's alert.
 */
#include "app/PopUpControllers/AboutMeController.hpp"

#include "app/PopUpControllers/AboutLinks.hpp"
#include "app/PopUpControllers/CustomSocialButton.hpp"
#include "app/PopUpControllers/DesignStage.hpp"
#include "app/PopUpControllers/PopUpKit.hpp"
#include "app/Shell/URLOpener.hpp"

#include "platform/foundation/Timer.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIImageView.hpp"

void AboutMeController::initWithNibName(const std::optional<std::string>& nibName) {
    UIViewController::initWithNibName(nibName);
    images.clear();
    // The order here is the order of the slide show, since `currentImageIndex` counts through this
    // list.
    for (const char* name : {"aboutMe1", "aboutMe2", "aboutMe3", "aboutMe4"}) images.push_back(UIImage::named(name));
}

void AboutMeController::loadView() {
    auto root = UIView::create<DesignStage>(CGRect(CGPoint(), kDefaultViewSize));
    root->setBackgroundColor(UIColor::white(0.1));
    // Drawn for the pad's panel width; a smaller area shows it whole, scaled down.
    root->setDesignSize(CGSize{1024, 480});
    auto& r = *root->content();
    auto portrait = popupkit::add<UIImageView>(r, CGRect(362, 16, 300, 300));
    portrait->setContentMode(UIViewContentMode::scaleAspectFit);
    imageView_ = portrait;
    // Turns an action into a callback that holds the controller weakly: the controller owns the
    // view and the view its buttons, so a strong capture would keep them all alive in a cycle.
    const auto tapped = [weak = popupkit::weakOf(*this)](void (AboutMeController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    popupkit::addButton<UIButton>(r, CGRect(362, 336, 300, 44), "Join the Artist's Mailing List",
                                  tapped(&AboutMeController::joinMailingListTapped));
    // Centres the row on x = 512, the middle of the 1024-wide layout: four buttons and three gaps
    // take 4 * 64 + 3 * 24 = 328, so the row starts at 512 - 164 = 348 and ends at 676.
    const CGFloat size = 64, gap = 24, left = 512 - (4 * size + 3 * gap) / 2;
    struct Profile {
        const char* image;
        void (AboutMeController::*action)();
    };
    const Profile profiles[] = {{"social_youtube", &AboutMeController::youtubeTapped},
                                {"social_instagram", &AboutMeController::instagramTapped},
                                {"social_twitter", &AboutMeController::twitterTapped},
                                {"social_tiktok", &AboutMeController::tiktokTapped}};
    for (int i = 0; i < 4; ++i) {
        auto button = popupkit::addButton<CustomSocialButton>(r, CGRect(left + i * (size + gap), 400, size, size), "",
                                                              tapped(profiles[i].action));
        button->setImage(UIImage::named(profiles[i].image), UIControlStateNormal);
    }
    setView(root);
}

void AboutMeController::viewDidLoad() {
    UIViewController::viewDidLoad();
    const auto view = imageView();
    if (!view) return;
    // `images` and `currentImageIndex` are public and may have been changed before the view loads,
    // so the index is checked before use.
    if (currentImageIndex >= 0 && currentImageIndex < static_cast<int>(images.size()))
        view->setImage(images[static_cast<std::size_t>(currentImageIndex)]);
    popupkit::onTap(*view, [weak = popupkit::weakOf(*this)] {
        if (auto self = weak.lock()) self->imageTapped();
    });
}

void AboutMeController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // A second appearance without a disappearance in between would otherwise leave two timers, and
    // the portraits would change twice per interval.
    if (timer_) timer_->invalidate();
    timer_ = Timer::scheduledTimer(kSlideSeconds, true, [weak = popupkit::weakOf(*this)](Timer&) {
        if (auto self = weak.lock()) self->updateImage();
    });
}

void AboutMeController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (timer_) timer_->invalidate();
}

void AboutMeController::advanceImage() {
    if (images.empty()) return;
    // Wraps at the end: with four portraits, index 3 gives (3 + 1) % 4 = 0. The empty check above
    // keeps the divisor from being zero.
    currentImageIndex = (currentImageIndex + 1) % static_cast<int>(images.size());
    if (auto view = imageView()) view->setImage(images[static_cast<std::size_t>(currentImageIndex)]);
}

void AboutMeController::showStandaloneAppAlert() {
    popupkit::presentAlert(*this, "AUv3 Mode",
                           "This will take you to the standalone app. Then you can use all the links on this page. "
                           "Thank you :)",
                           {{"Okay", popupkit::AlertAction::Style::standard, [weak = popupkit::weakOf(*this)] {
                                 if (auto self = weak.lock()) self->openStandaloneArtistPage();
                             }}});
}

void AboutMeController::openStandaloneArtistPage() {
    // One hand-off per tap, of the one fixed link.
    if (const auto opener = linkOpener()) opener->open(kAboutMeLink);
}

void AboutMeController::linkTapped(const std::string& page) {
    // The plug-in test comes before the page is looked at, so the plug-in shows its alert even
    // where the build holds no address.
    if (deliverable == Deliverable::plugIn) return showStandaloneAppAlert();
    openPageOrSayMissing(*this, page);
}

void AboutMeController::imageTapped() { linkTapped(AboutLinks::current().artistPage); }
void AboutMeController::joinMailingListTapped() { linkTapped(AboutLinks::current().artistPage); }
void AboutMeController::youtubeTapped() { linkTapped(AboutLinks::current().artistYouTubePage); }
void AboutMeController::instagramTapped() { linkTapped(AboutLinks::current().artistInstagramPage); }
void AboutMeController::twitterTapped() { linkTapped(AboutLinks::current().artistTwitterPage); }
void AboutMeController::tiktokTapped() { linkTapped(AboutLinks::current().artistTikTokPage); }

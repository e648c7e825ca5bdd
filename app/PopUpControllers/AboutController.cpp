/*
 * Builds and runs the about panel. loadView places the views on a 1024 by 540 stage and records
 * their frames; each later layout pass either leaves that design alone or, in a low phone view,
 * rearranges the same views, which can be put back from the record. Appearing starts a repeating
 * timer that picks the fox image from the conductor's state, and disappearing ends the timer and
 * the application observers. The link actions branch on isPlugIn: the plug-in shows an alert
 * first, while the standalone program opens the page or asks its delegate.
 */
#include "app/PopUpControllers/AboutController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/PopUpControllers/AboutLinks.hpp"
#include "app/PopUpControllers/AboutMeController.hpp"
#include "app/PopUpControllers/MailComposer.hpp"
#include "app/PopUpControllers/PopUpKit.hpp"
#include "app/PopUpControllers/SeqFreeRunningPopUp.hpp"
#include "app/Shell/URLOpener.hpp"
#include "app/controls/UrlButton.hpp"
#include "app/controls/VersionLabel.hpp"
#include "app/PopUpControllers/DesignStage.hpp"

#include "platform/foundation/Console.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/Timer.hpp"
#include "platform/foundation/UIApplication.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIStoryboardSegue.hpp"

#include <algorithm>
#include <iterator>

// The blocks hold the screen weakly, so they never keep it alive. The repeating timer and the
// registrations still have to be ended here, or they would outlast a screen destroyed without
// disappearing.
AboutController::~AboutController() {
    stopObservingApplication();
    if (animationTimer_) animationTimer_->invalidate();
}

void AboutController::loadView() {
    auto root = UIView::create<DesignStage>(CGRect(CGPoint(), kDefaultViewSize));
    root->setBackgroundColor(UIColor::white(0.1));
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Drawn for the pad's panel width; a smaller area shows it whole, scaled down.
    root->setDesignSize(CGSize{1024, 540});
    auto& r = *root->content();
    const auto weak = popupkit::weakOf(*this);
    // Turns a member function into a tap block. The reference is weak because the screen owns its
    // view and, through it, the buttons and their blocks; a strong one would close the ring and
    // nothing would be freed.
    const auto tapped = [weak](void (AboutController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    // The three fox images share one frame, and updateFoxAnimation decides which of them shows: by
    // alpha for walking and rolling, by the hidden flag for standing still.
    walkImage_ = popupkit::add<UIImageView>(r, CGRect(412, 16, 200, 132));
    runImage_ = popupkit::add<UIImageView>(r, CGRect(412, 16, 200, 132));
    auto stop = popupkit::add<UIImageView>(r, CGRect(412, 16, 200, 132));
    stop->setImage(UIImage::named("foxStop_0"));
    stop->setHidden(true);
    stopImage_ = stop;
    auto title = popupkit::addLabel(r, CGRect(112, 166, 800, 40), "PRIMARA PIXTORN", 32);
    title->setTextAlignment(NSTextAlignment::center);
    titleLabel_ = title;
    auto line1 = popupkit::addLabel(r, CGRect(112, 210, 800, 26), "Real video game sounds from the consoles you love,",
                                    kDescriptionPointSize);
    auto line2 = popupkit::addLabel(r, CGRect(112, 238, 800, 26), "played on a synthesizer made for the stage.",
                                    kDescriptionPointSize);
    line1->setTextAlignment(NSTextAlignment::center);
    line2->setTextAlignment(NSTextAlignment::center);
    labelRealVideoGameSounds_ = line1;
    labelRealVideoGameSounds2_ = line2;
    const CGFloat left = 162, right = 542, width = 320, height = 44;
    // The order matters beyond the looks: a button's index gives its column and row, here and in
    // arrangeForPhone, and moreAppsButton_ is taken from index 5.
    const std::pair<const char*, void (AboutController::*)()> links[] = {
        {"Website", &AboutController::appWebsiteTapped},     {"Sound Artist", &AboutController::pelgrinTapped},
        {"About the Maker", &AboutController::aboutVeloraTapped}, {"Videos", &AboutController::videoButtonTapped},
        {"Tutorial", &AboutController::tutorialButtonTapped}, {"More Apps", &AboutController::moreAppsTapped},
        {"Join the Mailing List", &AboutController::joinEmailListTapped}, {"Contact", &AboutController::contactTapped}};
    linkButtons_.clear();
    for (std::size_t i = 0; i < std::size(links); ++i) {
        // An odd index goes right, and half the index is the row: "More Apps" at 5 lands at x 542,
        // y 284 + 52 * 2 = 388.
        const CGRect frame(i % 2 ? right : left, 284 + 52 * CGFloat(i / 2), width, height);
        linkButtons_.push_back(popupkit::addButton<UrlButton>(r, frame, links[i].first, tapped(links[i].second)));
    }
    moreAppsButton_ = linkButtons_[5];
    auto version = popupkit::add<VersionLabel>(r, CGRect(312, 496, 400, 30));
    version->setFontColour(UIColor::white(0.866667));
    versionLabel_ = version;
    // Records the content's direct subviews while they still have their design frames. A view
    // added after this point would not be put back by restorePadLayout.
    padFrames_.clear();
    for (const auto& view : r.subviews()) padFrames_.emplace_back(view, view->frame());
    setView(root);
}

void AboutController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (auto walk = walkImage()) popupkit::showAnimation(*walk, popupkit::animation("foxWalk_", popupkit::frameNumbers(12), 1.2));
    if (auto run = runImage()) popupkit::showAnimation(*run, popupkit::animation("foxRoll_", popupkit::frameNumbers(8), 0.4));
    // Each image takes the tap, since a different one is visible depending on the switch and the
    // held notes.
    for (const auto& image : {walkImage(), runImage(), stopImage()}) {
        if (!image) continue;
        popupkit::onTap(*image, [weak = popupkit::weakOf(*this)] {
            if (auto self = weak.lock()) self->heroTapped();
        });
    }
}

void AboutController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    removeAboutMeController();
}

void AboutController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    fitDescriptionLabels();
    fitFontsOnPhones();
    startFoxAnimation();
    // Drops registrations left from an earlier appearance. The tokens are about to be overwritten,
    // and a registration whose token is lost could not be removed any more.
    stopObservingApplication();
    auto center = NotificationCenter::defaultCenter();
    const auto weak = popupkit::weakOf(*this);
    foregroundToken_ = center->addObserver(UIApplicationWillEnterForegroundNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->startVUMeterTimer();
    });
    backgroundToken_ = center->addObserver(UIApplicationDidEnterBackgroundNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->stopVUMeterTimer();
    });
}

void AboutController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    if (isPlugIn()) fitDescriptionLabels();
    // The phone arrangement is computed again on every pass, so it follows the size. The way back
    // runs once: restorePadLayout clears the flag before it requests another pass, so that pass
    // does not restore again.
    if (showsPhoneArrangement()) {
        arrangeForPhone(view()->bounds().size);
    } else if (phoneArrangement_) {
        restorePadLayout();
    }
}

bool AboutController::showsPhoneArrangement() {
    if (!isViewLoaded() || UIDevice::current().userInterfaceIdiom() != UIUserInterfaceIdiom::phone) return false;
    const CGSize size = view()->bounds().size;
    // A height of 0 means the view has no size yet and does not count as low. A phone view of 667
    // by 250 gets its own arrangement; at 667 by 300 it keeps the scaled design.
    return size.width <= kCompactWidth && size.height > 0 && size.height < kLowestScaledHeight;
}

void AboutController::arrangeForPhone(CGSize size) {
    const auto stage = std::dynamic_pointer_cast<DesignStage>(view());
    if (!stage) return;
    phoneArrangement_ = true;
    const auto& content = stage->content();
    // The transform is reset before the frame is set, because in UIKit a view's frame depends on
    // its transform. From here on the content is as large as the view, and the frames below are in
    // the view's own points.
    content->setTransform(CGAffineTransform::identity());
    content->setFrame(CGRect(CGPoint{}, size));
    constexpr CGFloat margin = 6, gap = 4;
    const CGFloat inner = std::max<CGFloat>(size.height - 2 * margin, 0);
    // The fox keeps its proportions and stands at the left, centred in the height.
    const CGFloat foxHeight = std::min<CGFloat>(inner, 90), foxWidth = foxHeight * 200 / 132;
    // In a view of 812 by 200 the inner height is 188, so the fox is 90 high and about 136.4 wide,
    // and stands at x 6, y 55.
    const CGRect fox(margin, (size.height - foxHeight) / 2, foxWidth, foxHeight);
    for (const auto& image : {walkImage(), runImage(), stopImage()})
        if (image) image->setFrame(fox);
    // The links: two columns of four rows at the right, the rows no higher than a pad's row,
    // centred in the height.
    const CGFloat linkRow = std::min<CGFloat>((inner - 3 * gap) / 4, 36);
    // At a height of 200 the rows could be (188 - 12) / 4 = 44 high but are held to 36, so the
    // block of 156 starts at y 22.
    const CGFloat linksTop = (size.height - 4 * linkRow - 3 * gap) / 2;
    // Right of the fox the texts take 44 percent of the width, the links the rest: the
    // description's box, and with it the size of every text, narrows with the phone.
    const CGFloat rest = std::max<CGFloat>(size.width - margin - fox.maxX() - 4 * gap, 0);
    // Continuing with 812 by 200: rest is about 647.6, each link about 179.3 wide, and the left
    // column starts near x 443.3.
    const CGFloat linkWidth = (rest * 0.56 - gap) / 2;
    const CGFloat linksLeft = size.width - margin - 2 * linkWidth - gap;
    for (std::size_t i = 0; i < linkButtons_.size(); ++i)
        if (auto button = linkButtons_[i].lock())
            button->setFrame(CGRect(linksLeft + CGFloat(i % 2) * (linkWidth + gap),
                                    linksTop + CGFloat(i / 2) * (linkRow + gap), linkWidth, linkRow));
    // The texts: the title, the description's two lines and the version, one above another in
    // a block centred in the height.
    const CGFloat textLeft = fox.maxX() + 2 * gap;
    // The four gaps taken off rest are the two on either side of this column, which leaves it 44
    // percent of rest: about 285 in the same view.
    const CGFloat textWidth = std::max<CGFloat>(linksLeft - 2 * gap - textLeft, 0);
    const CGFloat textRow = std::min<CGFloat>(inner / 4, 28);
    const CGFloat textTop = (size.height - 4 * textRow) / 2;
    const std::shared_ptr<UIView> texts[] = {titleLabel_.lock(), labelRealVideoGameSounds(),
                                             labelRealVideoGameSounds2(), versionLabel()};
    for (std::size_t i = 0; i < std::size(texts); ++i)
        if (texts[i]) texts[i]->setFrame(CGRect(textLeft, textTop + CGFloat(i) * textRow, textWidth, textRow));
    // The description's fitted size is taken from its own size, whatever an earlier fit left,
    // and from a box 4 percent narrower than its column: glyph widths rounded at the fitted
    // size keep the lines inside the column.
    const auto lines = {labelRealVideoGameSounds(), labelRealVideoGameSounds2()};
    for (const auto& line : lines) {
        if (!line) continue;
        line->setFont(line->font().withSize(kDescriptionPointSize));
        line->setFrame(line->frame().insetBy(textWidth * 0.02, 0));
    }
    fitFontsOnPhones();
    // Gives back what was taken from each side for measuring: in a column of 285 the boxes were
    // about 273.6 wide and are 285 again.
    for (const auto& line : lines)
        if (line) line->setFrame(line->frame().insetBy(-textWidth * 0.02, 0));
}

void AboutController::restorePadLayout() {
    phoneArrangement_ = false;
    for (const auto& [weak, frame] : padFrames_)
        if (auto placed = weak.lock()) placed->setFrame(frame);
    // arrangeForPhone also changed the frame and transform of the stage's content, which
    // padFrames_ does not hold; this asks the stage for a new layout pass.
    view()->setNeedsLayout();
}

void AboutController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // Both have to end: with only the timer stopped, the foreground observer could start it again.
    stopObservingApplication();
    stopVUMeterTimer();
}

// A token of 0 stands for no registration, so this may be called repeatedly and before the first
// appearance.
void AboutController::stopObservingApplication() {
    auto center = NotificationCenter::defaultCenter();
    if (foregroundToken_) center->removeObserver(foregroundToken_);
    if (backgroundToken_) center->removeObserver(backgroundToken_);
    foregroundToken_ = backgroundToken_ = 0;
}

void AboutController::fitDescriptionLabels() {
    if (!isViewLoaded()) return;
    // Strictly below the limit: at exactly 812 the lines stay visible, while fitFontsOnPhones
    // still applies at that width.
    const bool hidden = view()->bounds().size.width < kCompactWidth;
    if (auto label = labelRealVideoGameSounds()) label->setHidden(hidden);
    if (auto label = labelRealVideoGameSounds2()) label->setHidden(hidden);
}

void AboutController::fitFontsOnPhones() {
    if (UIDevice::current().userInterfaceIdiom() != UIUserInterfaceIdiom::phone) return;
    if (view()->bounds().size.width > kCompactWidth) return;
    const auto reference = labelRealVideoGameSounds();
    if (!reference) return;
    // The first description line is the measure for the whole tree, even while it is hidden; the
    // version label is passed as the exception.
    popupkit::setFontSizeInTree(*view(), popupkit::fittingFontSize(*reference), versionLabel());
}

void AboutController::prepare(UIStoryboardSegue& segue, UIResponder* sender) {
    UIViewController::prepare(segue, sender);
    if (segue.identifier() != "SegueToStop") return;
    if (auto stop = std::dynamic_pointer_cast<SeqFreeRunningPopUp>(segue.destination())) stop->isStopPanel = true;
}

// Without a conductor the screen behaves as the standalone program.
bool AboutController::isPlugIn() const { return conductor && conductor->deliverable == Deliverable::plugIn; }

void AboutController::startFoxAnimation() {
    if (!isViewLoaded() || !view()->window()) return;
    // A repeating timer goes on until it is invalidated, so replacing the pointer alone would
    // leave two running.
    if (animationTimer_) animationTimer_->invalidate();
    const auto weak = popupkit::weakOf(*this);
    animationTimer_ = Timer::scheduledTimer(kFoxTickSeconds, true, [weak](Timer&) {
        if (auto self = weak.lock()) self->updateFoxAnimation();
    });
    // Updates the fox at once rather than after the first interval of 0.0625 seconds.
    animationTimer_->fire();
}

void AboutController::stopVUMeterTimer() {
    if (animationTimer_) animationTimer_->invalidate();
    animationTimer_.reset();
}

void AboutController::updateFoxAnimation() {
    if (!conductor) return;
    const bool hero = conductor->isHeroAnimation;
    const bool notesHeld = !conductor->instrument->seq.heldNotes.empty();
    // With the switch off only the still fox shows. With it on, the rolling fox shows while notes
    // are held and the walking one otherwise.
    if (auto stop = stopImage()) stop->setHidden(hero);
    if (auto walk = walkImage()) walk->setAlpha(hero && !notesHeld ? 0.85 : 0);
    if (auto run = runImage()) run->setAlpha(hero && notesHeld ? 0.85 : 0);
}

void AboutController::toggleHeroAnimation() {
    if (!conductor) return;
    conductor->isHeroAnimation = !conductor->isHeroAnimation;
    // Saved after the flip, so that the settings receive the new value. The pop-up follows only
    // when the fox was switched off.
    if (const auto owner = delegate.lock()) owner->updateAndSaveAppSettings();
    if (!conductor->isHeroAnimation && !shownPopup) popupkit::performSegue(*this, "SegueToStop");
}

void AboutController::heroTapped() { toggleHeroAnimation(); }

std::shared_ptr<AboutMeController> AboutController::aboutMeController() {
    if (auto cached = aboutMeControllerCache.lock()) return cached;
    auto made = popupkit::instantiate<AboutMeController>("About", "AboutMeController");
    if (made && conductor) made->deliverable = conductor->deliverable;
    // The cache does not keep the page alive; being a child of this screen does. Once the page is
    // removed and released, the next call makes a new one.
    aboutMeControllerCache = made;
    return made;
}

void AboutController::removeAboutMeController() {
    const auto page = aboutMeControllerCache.lock();
    if (!page) return;
    // UIKit's order for taking a child out: announce, remove the view, then detach. The check on
    // the view avoids loading one merely to remove it.
    page->willMoveToParent(nullptr);
    if (page->isViewLoaded()) page->view()->removeFromSuperview();
    page->removeFromParent();
}

void AboutController::showAboutMeController() {
    const auto page = aboutMeController();
    if (!page) return;
    // The reverse order for putting a child in: addChild announces the move itself, and
    // didMoveToParent follows once the view is in place.
    addChild(page);
    view()->addSubview(page->view());
    page->view()->setFrame(view()->bounds());
    page->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    page->didMoveToParent(this);
}

void AboutController::openPage(const std::string& page) {
    // A page that is no https address opens nothing, and the screen says so.
    openPageOrSayMissing(*this, page);
}

void AboutController::showStandaloneAppAlert(const std::string& url) {
    const auto weak = popupkit::weakOf(*this);
    popupkit::presentAlert(*this, "AUv3 Mode",
                           "This will take you to the standalone app. Then you can use all the links on this page. "
                           "Thank you :)",
                           {{"Okay", popupkit::AlertAction::Style::standard, [weak, url] {
                                 if (auto self = weak.lock()) self->openURLThroughResponderChain(url);
                             }}});
}

void AboutController::openURLThroughResponderChain(const std::string& url) {
    if (!isApplicationLink(url)) {
        platform::print("Invalid URL");
        return;
    }
    const auto opener = linkOpener();
    if (!opener) {
        platform::print("UIApplication instance not found in responder chain");
        return;
    }
    // The block holds the opener and a copy of the link, not the screen, so the request is still
    // made if the panel has gone by then.
    DispatchQueue::main()->async([opener, url] {
        opener->openReporting(url, [](bool opened) {
            platform::print(opened ? "Successfully opened the standalone app" : "Failed to open URL from responder chain");
        });
    });
}

void AboutController::appWebsiteTapped() {
    if (isPlugIn()) return showStandaloneAppAlert(AboutLinks::storeLink());
    openPage(AboutLinks::current().makersWebSite);
}

void AboutController::pelgrinTapped() {
    if (isPlugIn()) return showStandaloneAppAlert(AboutLinks::storeLink());
    openPage(AboutLinks::current().artistPage);
}

void AboutController::aboutVeloraTapped() { appWebsiteTapped(); }

void AboutController::videoButtonTapped() {
    if (isPlugIn()) return showStandaloneAppAlert(AboutLinks::storeLink());
    openPage(AboutLinks::current().productPage);
}

void AboutController::tutorialButtonTapped() { videoButtonTapped(); }

void AboutController::moreAppsTapped() {
    if (isPlugIn()) {
        // Only a pad gets the link to the further apps; other devices get the store link.
        const bool pad = UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
        return showStandaloneAppAlert(pad ? std::string(kMoreAppsLink) : AboutLinks::storeLink());
    }
    openPage(AboutLinks::current().makersPage);
}

void AboutController::joinEmailListTapped() {
    if (isPlugIn()) {
        // In the plug-in a stored address ends the matter with a thank-you; without one the alert
        // leads to the standalone program.
        if (const auto address = popupkit::storedMailingListAddress()) {
            popupkit::presentAlert(*this, "Thanks!", "You've already signed up with the email:\n" + *address,
                                   {{"Ok", popupkit::AlertAction::Style::standard, {}}});
            return;
        }
        return showStandaloneAppAlert(AboutLinks::storeLink());
    }
    if (const auto owner = delegate.lock()) owner->changeMailingListEmail();
}

void AboutController::contactTapped() { composeContactMail(); }

void AboutController::composeContactMail() {
    // Checked before a composer is made, so an address that is not plain ends in a notice and not
    // in a draft.
    if (!MailComposer::isPlainAddress(AboutLinks::current().supportEmail))
        return showMissingAddress(*this, kNoContactAddress);
    auto composer = std::make_shared<MailComposer>();
    composer->setToRecipients({AboutLinks::current().supportEmail});
    composer->setSubject(isPlugIn() ? "From Pixtorn AUv3" : "From Pixtorn");
    composer->setMessageBody("");
    if (MailComposer::canSendMail()) {
        composer->send();
        return;
    }
    popupkit::presentAlert(*this, "Could Not Send Email",
                           "Your device could not send e-mail.  Please check e-mail configuration and try again.",
                           {{"OK", popupkit::AlertAction::Style::cancel, {}}});
}

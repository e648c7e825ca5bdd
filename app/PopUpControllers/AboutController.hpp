#pragma once

#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class AboutMeController;
class Conductor;
class Timer;
class UIImageView;
class UILabel;
class UrlButton;
class VersionLabel;

// What the about panel reaches of the root screen. Main thread.
class AboutViewDelegate {
public:
    virtual ~AboutViewDelegate() = default;
    // Copies the live state, the fox switch among it, into "settings.json".
    virtual void updateAndSaveAppSettings() = 0;
    // The standalone program's mailing-list address entry; the root screen provides it.
    virtual void changeMailingListEmail() {}
};

// The about panel: a fox that walks, rolls or stands still, the links to the maker's, the
// product's and the artist's pages, the mailing-list sign-up, a contact mail and the version.
// The standalone program opens its pages directly; the plug-in explains that the standalone
// program will open and hands it a "zidurovodo" link. Main thread.
class AboutController : public UIViewController {
public:
    static constexpr double kFoxTickSeconds = 0.0625;
    static constexpr double kCompactWidth = 812;
    // The description's size in the pad layout, the reference for the phone's fitted size.
    static constexpr double kDescriptionPointSize = 19;
    // A phone view at least this high shows the pad layout scaled, its texts still readable.
    static constexpr double kLowestScaledHeight = 270;

    std::shared_ptr<Conductor> conductor;
    std::weak_ptr<AboutViewDelegate> delegate;
    // While true, switching the fox off shows no pop-up; the screen never sets it itself.
    bool shownPopup = false;
    // The artist screen, once made.
    std::weak_ptr<AboutMeController> aboutMeControllerCache;

    // Outlets.
    std::shared_ptr<UIImageView> walkImage() const { return walkImage_.lock(); }
    std::shared_ptr<UIImageView> runImage() const { return runImage_.lock(); }
    std::shared_ptr<UIImageView> stopImage() const { return stopImage_.lock(); }
    std::shared_ptr<UILabel> labelRealVideoGameSounds() const { return labelRealVideoGameSounds_.lock(); }
    std::shared_ptr<UILabel> labelRealVideoGameSounds2() const { return labelRealVideoGameSounds2_.lock(); }
    std::shared_ptr<UrlButton> moreAppsButton() const { return moreAppsButton_.lock(); }
    std::shared_ptr<VersionLabel> versionLabel() const { return versionLabel_.lock(); }
    // The fox timer; none while stopped.
    const std::shared_ptr<Timer>& animationTimer() const noexcept { return animationTimer_; }

    // The artist screen: the cached one, or a new one from the "About" scenes.
    virtual std::shared_ptr<AboutMeController> aboutMeController();
    // Hands a "zidurovodo" link to the standalone program.
    virtual void openURLThroughResponderChain(const std::string& url);
    virtual void startFoxAnimation();
    virtual void removeAboutMeController();

    // Actions.
    void appWebsiteTapped();
    void pelgrinTapped();
    void aboutVeloraTapped();
    void videoButtonTapped();
    void tutorialButtonTapped();
    void moreAppsTapped();
    void joinEmailListTapped();
    void contactTapped();
    void heroTapped();
    void startVUMeterTimer() { startFoxAnimation(); }
    void stopVUMeterTimer();

    // The alert that explains the hand-off to the standalone program; "Okay" hands `url` on.
    void showStandaloneAppAlert(const std::string& url);
    // Covers this screen with the artist screen (standalone program).
    void showAboutMeController();
    // The root screen's name for the same step.
    void showAboutMePage() { showAboutMeController(); }
    void updateFoxAnimation();
    void toggleHeroAnimation();
    void composeContactMail();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;
    // "SegueToStop" shows the free-running pop-up in its stop form.
    void prepare(UIStoryboardSegue& segue, UIResponder* sender) override;

    ~AboutController() override;

private:
    void fitDescriptionLabels();
    void fitFontsOnPhones();
    // Whether the view shows the phone's own arrangement rather than the pad layout scaled.
    bool showsPhoneArrangement();
    // Places the page's views for a phone's low panel area of `size`, in one row of columns:
    // the fox, the texts, the links in two columns; the texts at the description's fitted size.
    void arrangeForPhone(CGSize size);
    // Puts every view back where the pad layout has it.
    void restorePadLayout();
    void openPage(const std::string& page);
    bool isPlugIn() const;
    void stopObservingApplication();

    std::weak_ptr<UIImageView> walkImage_;
    std::weak_ptr<UIImageView> runImage_;
    std::weak_ptr<UIImageView> stopImage_;
    std::weak_ptr<UILabel> labelRealVideoGameSounds_;
    std::weak_ptr<UILabel> labelRealVideoGameSounds2_;
    std::weak_ptr<UrlButton> moreAppsButton_;
    std::weak_ptr<VersionLabel> versionLabel_;
    std::weak_ptr<UILabel> titleLabel_;
    // The link buttons in reading order of the pad layout: its rows, left before right.
    std::vector<std::weak_ptr<UrlButton>> linkButtons_;
    // Each placed view with its frame in the pad layout.
    std::vector<std::pair<std::weak_ptr<UIView>, CGRect>> padFrames_;
    bool phoneArrangement_ = false;
    std::shared_ptr<Timer> animationTimer_;
    std::uint64_t foregroundToken_ = 0;
    std::uint64_t backgroundToken_ = 0;
};

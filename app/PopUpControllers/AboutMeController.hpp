#pragma once

#include "app/Audio/Conductor.hpp"

#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <vector>

class Timer;
class UIImage;
class UIImageView;

// The artist screen: a slide show of four portraits and the buttons for the artist's pages.
// The standalone program opens the pages; the plug-in explains that the standalone program
// is needed and hands it "zidurovodo://aboutme". Main thread.
class AboutMeController : public UIViewController {
public:
    static constexpr double kSlideSeconds = 4.5;

    // Which program shows the screen; the about screen sets it from its engine owner.
    Deliverable deliverable = Deliverable::standalone;
    // The portraits "aboutMe1" to "aboutMe4"; a missing one stays empty.
    std::vector<std::shared_ptr<const UIImage>> images;
    int currentImageIndex = 0;

    std::shared_ptr<UIImageView> imageView() const { return imageView_.lock(); }
    const std::shared_ptr<Timer>& timer() const noexcept { return timer_; }

    virtual void advanceImage();
    virtual void openStandaloneArtistPage();
    void showStandaloneAppAlert();

    // Actions.
    void updateImage() { advanceImage(); }
    void imageTapped();
    void joinMailingListTapped();
    void youtubeTapped();
    void instagramTapped();
    void twitterTapped();
    void tiktokTapped();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    void initWithNibName(const std::optional<std::string>& nibName) override;

private:
    void linkTapped(const std::string& page);

    std::weak_ptr<UIImageView> imageView_;
    std::shared_ptr<Timer> timer_;
};

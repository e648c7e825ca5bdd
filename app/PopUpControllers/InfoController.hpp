#pragma once

#include "app/Audio/Conductor.hpp"

#include "platform/uikit/UIViewController.hpp"

#include <memory>

class UIImageView;

// A modal information screen with a walking fox and a button to the product's videos: the
// standalone program opens the page and closes; the plug-in explains that the standalone
// program is needed. Main thread.
class InfoController : public UIViewController {
public:
    // Which program shows the screen; the presenter sets it.
    Deliverable deliverable = Deliverable::standalone;

    std::shared_ptr<UIImageView> runImage() const { return runImage_.lock(); }
    std::shared_ptr<UIView> moreView() const { return moreView_.lock(); }

    virtual void showStandaloneVideoAlert();
    void closePressed();
    void watchVideo();

    void loadView() override;
    void viewDidLoad() override;

private:
    std::weak_ptr<UIImageView> runImage_;
    std::weak_ptr<UIView> moreView_;
};

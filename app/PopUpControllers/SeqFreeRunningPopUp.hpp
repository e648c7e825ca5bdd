#pragma once

#include "platform/uikit/UIViewController.hpp"

#include <memory>

class UIImageView;
class UITextView;

// Explains the sequencer's free-running mode: a walking fox turns into a running one and the
// texts appear. As stop panel a fox settles down instead. Main thread.
class SeqFreeRunningPopUp : public UIViewController {
public:
    static constexpr double kRevealSeconds = 1.0;
    static constexpr double kStopRevealSeconds = 1.5;

    // Set by the presenter before the pop-up shows.
    bool isStopPanel = false;

    std::shared_ptr<UIImageView> runImage() const { return runImage_.lock(); }
    std::shared_ptr<UIImageView> walkImage() const { return walkImage_.lock(); }
    std::shared_ptr<UIView> moreView() const { return moreView_.lock(); }
    std::shared_ptr<UIView> freeRunningTextView() const { return freeRunningTextView_.lock(); }
    std::shared_ptr<UIView> descTextView() const { return descTextView_.lock(); }

    void closePressed();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    std::weak_ptr<UIImageView> runImage_;
    std::weak_ptr<UIImageView> walkImage_;
    std::weak_ptr<UIView> moreView_;
    std::weak_ptr<UIView> freeRunningTextView_;
    std::weak_ptr<UIView> descTextView_;
};

#pragma once

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>

class UIImageView;
class UILabel;

// A small modal pop-up that waits for the transport to start: then the fox runs, the heading
// reads "GREAT JOB!" and the pop-up closes a second later. Any instrument's transport counts.
// Main thread.
class SeqInfoController : public UIViewController {
public:
    static constexpr double kCloseDelaySeconds = 1.0;

    ~SeqInfoController() override;

    std::shared_ptr<UIImageView> runImage() const { return runImage_.lock(); }
    std::shared_ptr<UIImageView> walkImage() const { return walkImage_.lock(); }
    std::shared_ptr<UIView> moreView() const { return moreView_.lock(); }
    std::shared_ptr<UILabel> headingTitle() const { return headingTitle_.lock(); }

    void closePressed();
    // "TransportStarted": any thread; the work moves to the main queue.
    void receivedTransportNotif(const Notification& notification);

    void loadView() override;
    void viewDidLoad() override;

private:
    std::weak_ptr<UIImageView> runImage_;
    std::weak_ptr<UIImageView> walkImage_;
    std::weak_ptr<UIView> moreView_;
    std::weak_ptr<UILabel> headingTitle_;
    NotificationCenter::ObserverToken transportToken_ = 0;
};

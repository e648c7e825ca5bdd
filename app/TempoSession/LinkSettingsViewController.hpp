#pragma once

#include "platform/foundation/Timer.hpp"
#include "platform/link/LinkSession.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <functional>
#include <memory>
#include <string>

class ToggleSwitch;
class UILabel;

// The tempo session's settings view: a switch that joins or leaves the session and the count
// of the other peers in it. It holds the session it shows, so the session outlives a rebuild
// of the tempo session while the view is open. The count is read when the view appears, when
// the switch moves and once a second while it is shown. Main thread.
class LinkSettingsViewController : public UIViewController {
public:
    static constexpr double kPeerRefreshSeconds = 1.0;

    // The view of `session`; null without a session.
    static std::shared_ptr<LinkSettingsViewController> create(std::shared_ptr<platform::LinkSession> session);
    // `create` as the root screen's maker of the settings view.
    static std::function<std::shared_ptr<UIViewController>(std::shared_ptr<platform::LinkSession>)> maker();

    const std::shared_ptr<platform::LinkSession>& session() const noexcept { return session_; }
    std::shared_ptr<ToggleSwitch> enableSwitch() const { return enableSwitch_.lock(); }
    std::shared_ptr<UILabel> peersLabel() const { return peersLabel_.lock(); }

    // "Not connected" while the session is off, else "Connected to 1 peer" or "... N peers".
    static std::string peersText(bool enabled, std::size_t peers);
    void refresh();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    std::shared_ptr<platform::LinkSession> session_;
    std::weak_ptr<ToggleSwitch> enableSwitch_;
    std::weak_ptr<UILabel> peersLabel_;
    std::shared_ptr<Timer> refreshTimer_;
};

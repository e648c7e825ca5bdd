#pragma once

#include "platform/uikit/UIViewController.hpp"

#include <memory>

class UIButton;
class UILabel;

// The introduction the root screen shows on the first run and at some later launches: the
// program's name, how to play it, and a button that closes it. Main thread.
class IntroController : public UIViewController {
public:
    static constexpr CGSize kSize{560, 360};

    std::shared_ptr<UILabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<UILabel> howToPlayLabel() const { return howToPlayLabel_.lock(); }
    std::shared_ptr<UIButton> closeButton() const { return closeButton_.lock(); }

    void loadView() override;
    void closeTapped();

private:
    std::weak_ptr<UILabel> titleLabel_;
    std::weak_ptr<UILabel> howToPlayLabel_;
    std::weak_ptr<UIButton> closeButton_;
};

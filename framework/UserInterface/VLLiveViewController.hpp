#pragma once

#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIStackView.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <string>

// A minimal screen builder: the controller's view is one vertical stack to which
// titles, labels and any views are appended, each 400 points wide, their text in the
// stylist's colour at the moment each is added. Main thread.
class VLLiveViewController : public UIViewController {
public:
    // The stack, once the view is loaded.
    const std::shared_ptr<UIStackView>& stackView() const noexcept { return stackView_; }

    // A centred bold title of 24 points, 80 high.
    void addTitle(const std::string& text);
    // A label of 18 points, 80 high, returned for later updates.
    std::shared_ptr<UILabel> addLabel(const std::string& text);
    // Appends `view` 400 wide and as high as its frame, at least 60. The view is loaded
    // first when it is not yet.
    void addView(const std::shared_ptr<UIView>& view);

    // A vertical stack 400 by 100, centred across, filled equally, spaced by 10.
    void loadView() override;

private:
    std::shared_ptr<UIStackView> stackView_;
};

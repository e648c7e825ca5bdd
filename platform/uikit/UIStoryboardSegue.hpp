#pragma once

#include "platform/uikit/UIStoryboard.hpp"

#include <memory>
#include <string>

// One run of a storyboard segue: its identifier, the controller it starts from and the
// destination it made. The source prepares the destination in `prepare(for:sender:)`;
// `perform` then presents it the way the segue says. Main thread.
class UIStoryboardSegue {
public:
    UIStoryboardSegue(std::string identifier, std::shared_ptr<UIViewController> source,
                      std::shared_ptr<UIViewController> destination, UIStoryboardSegueKind kind);

    const std::string& identifier() const noexcept { return identifier_; }
    const std::shared_ptr<UIViewController>& source() const noexcept { return source_; }
    const std::shared_ptr<UIViewController>& destination() const noexcept { return destination_; }
    UIStoryboardSegueKind kind() const noexcept { return kind_; }

    // Presents the destination on the source, animated.
    void perform();

private:
    std::string identifier_;
    std::shared_ptr<UIViewController> source_;
    std::shared_ptr<UIViewController> destination_;
    UIStoryboardSegueKind kind_;
};

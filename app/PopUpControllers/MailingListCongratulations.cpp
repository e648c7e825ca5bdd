#include "app/PopUpControllers/MailingListService.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/UIViewController.hpp"

void MailingListService::showSignUpCongratulations(std::weak_ptr<UIViewController> presenter) {
    DispatchQueue::main()->async([presenter] {
        const auto screen = presenter.lock();
        if (!screen) return;
    });
}

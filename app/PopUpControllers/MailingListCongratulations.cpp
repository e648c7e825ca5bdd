/*
 * Puts the welcome alert on the presenting screen from the main queue, whichever queue the caller
 * is on.
 */
#include "app/PopUpControllers/MailingListService.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/UIAlertController.hpp"

void MailingListService::showSignUpCongratulations(std::weak_ptr<UIViewController> presenter) {
    DispatchQueue::main()->async([presenter] {
        // The screen is held weakly while the block waits, so one that has gone in the meantime is
        // neither kept alive nor shown an alert.
        const auto screen = presenter.lock();
        if (!screen) return;
        auto alert = UIAlertController::alertController(
            std::string("Congratulations! \xF0\x9F\x8E\x89"),
            std::string("Stay tuned for exclusive emails from Velora: New apps, Free sounds, and more. You're part of "
                        "the team now!"),
            UIAlertControllerStyle::alert);
        alert->addAction(UIAlertAction::withTitle("Ok", UIAlertActionStyle::defaultStyle));
        screen->present(alert, true);
    });
}

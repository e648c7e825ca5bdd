// The standalone program's mailing-list address change and review prompt on the root screen.

#include "app/Shell/ParentController.hpp"

#include "app/PopUpControllers/MailingListService.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/BuildSettings.hpp"
#include "platform/foundation/Console.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UITextField.hpp"

#include <nlohmann/json.hpp>

namespace {

// Read only when no mailing-list address is stored, to choose the wording of the prompt.
constexpr const char* kSignedInKey = "hasCompletedAuthentication";

std::shared_ptr<UIAlertController> alertTitled(const std::string& title, const std::string& message) {
    return UIAlertController::alertController(title, message, UIAlertControllerStyle::alert);
}

// The alerts' handlers and the network reply may run after the screen has closed, and a weak
// pointer lets them notice that without keeping it alive. The screen must be owned by a
// shared_ptr.
std::weak_ptr<ParentController> weakly(ParentController& screen) {
    return std::static_pointer_cast<ParentController>(screen.shared_from_this());
}

} // namespace

// A stored address leads to a yes-or-no question first. Without one the prompt opens directly,
// with wording that depends on the sign-in flag, and "unknown" takes the place of the old address.
// That string still goes into the unsubscribe request, whose failure does not stop the new
// sign-up.
void ParentController::changeMailingListEmail() {
    if (const auto stored = MailingListService::shared()->storedMailingListEmail()) {
        confirmEmailChange(*stored);
        return;
    }
    if (UserDefaults::standard().boolForKey(kSignedInKey)) {
        promptForEmail("unknown", "Your Email", "Enter your new email address");
        return;
    }
    platform::print("User needs to sign in");
    promptForEmail("unknown", "Your Email", "Enter your best email address");
}

void ParentController::confirmEmailChange(const std::string& currentEmail) {
    auto alert = alertTitled("Thanks!", "Your current email is " + currentEmail + " \nDo you want to change it?");
    // The address is copied into the handler because the reference passed in may be gone by the
    // time the user answers.
    alert->addAction(UIAlertAction::withTitle("Yes", UIAlertActionStyle::defaultStyle,
                                              [weak = weakly(*this), currentEmail](UIAlertAction&) {
                                                  if (auto self = weak.lock())
                                                      self->promptForEmail(currentEmail, "Change Email",
                                                                           "Enter your new email address");
                                              }));
    alert->addAction(UIAlertAction::withTitle("No", UIAlertActionStyle::cancel));
    present(alert, true);
}

void ParentController::promptForEmail(const std::string& currentEmail, const std::string& title,
                                      const std::string& message) {
    auto alert = alertTitled(title, message);
    alert->addTextField([](UITextField& field) {
        field.setPlaceholder("New email address");
        field.setKeyboardType(UIKeyboardType::emailAddress);
    });
    // The alert owns its actions and they own this closure, so a strong pointer here would form a
    // cycle and the alert would not be freed.
    std::weak_ptr<UIAlertController> weakAlert = alert;
    alert->addAction(UIAlertAction::withTitle(
        "Submit", UIAlertActionStyle::defaultStyle, [weak = weakly(*this), weakAlert, currentEmail](UIAlertAction&) {
            const auto shown = weakAlert.lock();
            // A vanished alert or a missing field counts as empty text and ends in the same error
            // alert as an empty entry.
            const std::string text = shown && !shown->textFields().empty() ? shown->textFields().front()->text() : "";
            auto self = weak.lock();
            if (!self) return;
            // The error alert offers only OK, so after an empty entry the user has to start the
            // change again.
            if (text.empty()) self->showInvalidEmailAlert();
            else self->unsubscribeMailingListEmail(currentEmail, text);
        }));
    alert->addAction(UIAlertAction::withTitle("Cancel", UIAlertActionStyle::cancel));
    present(alert, true);
}

void ParentController::showInvalidEmailAlert() {
    auto alert = alertTitled("Error", "Please enter a valid email address");
    alert->addAction(UIAlertAction::withTitle("OK", UIAlertActionStyle::defaultStyle));
    present(alert, true);
}

// Runs the two requests in sequence: the old address is unsubscribed with a PATCH, and the sign-up
// of the new one starts from that request's completion handler. The handler holds the service
// strongly, so it can still log after the screen has closed, but the sign-up needs the screen and
// is skipped without it.
void ParentController::unsubscribeMailingListEmail(const std::string& oldEmail, const std::string& newEmail) {
    const auto service = MailingListService::shared();
    const nlohmann::json body = {{"status", "unsubscribed"}};
    // Without a service key nothing is sent (the service logs it), the new address included.
    service->send("PATCH", service->memberURL(oldEmail), body.dump(),
                  [service, weak = weakly(*this), newEmail](auto, auto response, auto error) {
                      if (error)
                          service->log("Error unsubscribing email from Mailchimp list: " + error->localizedDescription());
                      // Success takes both no error and status 200; another 2xx status counts as
                      // failure too.
                      const bool unsubscribed = !error && response && response->statusCode == 200;
                      // A request that got no response has no status to log, so only the error and
                      // the final message appear.
                      if (!unsubscribed && response)
                          service->log("HTTP status code: " + std::to_string(response->statusCode));
                      service->log(unsubscribed ? "Old email unsubscribed successfully"
                                                : "Failed to unsubscribed old email from the Mailchimp list");
                      // The new address is signed up whatever became of the old one.
                      if (auto self = weak.lock()) service->signUp(newEmail, self);
                  });
}

// UIKit does not present a second controller from a screen that is already presenting one, so this
// looks again after a wait until the screen is free. The pending block holds the screen weakly, so
// the retries end when the screen goes.
void ParentController::reviewPopUpWhenFree() {
    if (presentedViewController()) {
        DispatchQueue::main()->asyncAfter(kPresentationWaitSeconds, [weak = weakly(*this)] {
            if (const auto self = weak.lock()) self->reviewPopUpWhenFree();
        });
        return;
    }
    reviewPopUp();
}

void ParentController::reviewPopUp() {
    auto alert = alertTitled("THANK YOU!", "Did you know? Giving the app a good review helps other musicians find the "
                                           "app! \n\n It's your choice, but it will really help. Thank you!");
    // Declining is only logged; nothing is stored here to keep the prompt from being shown again.
    alert->addAction(UIAlertAction::withTitle("No", UIAlertActionStyle::defaultStyle,
                                              [](UIAlertAction&) { VLLog("User canceled"); }));
    // Without a store to ask for a review, the maker's page is the place to leave one.
    alert->addAction(UIAlertAction::withTitle("Cool \xF0\x9F\x9A\x80", UIAlertActionStyle::defaultStyle,
                                              [weak = weakly(*this)](UIAlertAction&) {
                                                  const auto self = weak.lock();
                                                  const std::string& page = BuildSettings::current().makersPage;
                                                  // A closed screen, a missing opener and an address
                                                  // that cannot be opened all end in the same console
                                                  // message, with nothing shown to the user.
                                                  if (self && self->urlOpener && isOpenableWebPage(page))
                                                      self->urlOpener->open(page);
                                                  else
                                                      platform::print("deboog: no maker's page to open");
                                              }));
    present(alert, true);
}

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MailComposer;

// How a mail hand-off ended.
enum class MailComposeResult { sent, failed };

// Hears when the mail composer is done.
class MailComposeDelegate {
public:
    virtual ~MailComposeDelegate() = default;
    virtual void mailComposeControllerDidFinish(MailComposer& composer, MailComposeResult result) = 0;
};

// A new mail for the desktop's mail program: recipients, subject and a plain body, handed to
// `xdg-email` as its arguments (no shell). Main thread.
class MailComposer {
public:
    using Launcher = std::function<bool(const std::vector<std::string>&)>;

    // Whether the desktop can take a new mail: `xdg-email` is on PATH.
    static bool canSendMail();
    // What sends a mail when `send` is given no launcher, and whether mail can be sent: the
    // program launcher and PATH until set (tests set both; empty returns to them).
    static void setDesktop(Launcher launcher, std::optional<bool> canSendMail);
    // A recipient the mail program is handed: no blank, no control character, no leading
    // "-", and an "@".
    static bool isPlainAddress(const std::string& address);

    std::weak_ptr<MailComposeDelegate> mailComposeDelegate;
    void setToRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    void setMessageBody(std::string body) { body_ = std::move(body); }
    const std::vector<std::string>& toRecipients() const noexcept { return recipients_; }
    const std::string& subject() const noexcept { return subject_; }

    // The `xdg-email` command line of the mail; a recipient that is no plain address (a blank,
    // a control character, a leading "-", no "@") is left out with a logged line.
    std::vector<std::string> commandLine() const;
    // Hands the mail on through `launcher` (the desktop's by default) and tells the
    // delegate how it went; a mail without a recipient fails.
    void send(const Launcher& launcher = {});

private:
    std::vector<std::string> recipients_;
    std::string subject_;
    std::string body_;
};

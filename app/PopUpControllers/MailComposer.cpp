/*
 * Turns a mail into an `xdg-email` argument list, runs it and reports the result to the delegate.
 * `send` runs the launcher it is given, else the one from `setDesktop`, else the program launcher.
 */
#include "app/PopUpControllers/MailComposer.hpp"

#include "app/Shell/ProgramLauncher.hpp"

#include "platform/foundation/Console.hpp"
#include "platform/foundation/URLComponents.hpp"

#include <algorithm>

namespace {

struct Desktop {
    MailComposer::Launcher launcher;
    std::optional<bool> canSendMail;
};

Desktop& desktop() {
    static Desktop shared;
    return shared;
}

} // namespace

bool MailComposer::isPlainAddress(const std::string& address) {
    // A leading "-" would make `xdg-email` read the recipient as an option.
    if (address.empty() || address.front() == '-' || address.find('@') == std::string::npos) return false;
    // Compared as unsigned bytes, so those from 0x80 up are refused too: an address with accented
    // letters is not plain.
    return std::none_of(address.begin(), address.end(), [](unsigned char c) { return c <= 0x20 || c >= 0x7F; });
}

bool MailComposer::canSendMail() {
    if (desktop().canSendMail) return *desktop().canSendMail;
    return programOnPath("xdg-email");
}

void MailComposer::setDesktop(Launcher launcher, std::optional<bool> canSendMail) {
    desktop() = {std::move(launcher), canSendMail};
}

std::vector<std::string> MailComposer::commandLine() const {
    std::vector<std::string> line{"xdg-email"};
    if (!subject_.empty()) line.insert(line.end(), {"--subject", subject_});
    if (!body_.empty()) line.insert(line.end(), {"--body", body_});
    for (const auto& recipient : recipients_) {
        if (isPlainAddress(recipient))
            line.push_back(recipient);
        else
            platform::print("deboog: leaving out the mail recipient \"" + printableURLText(recipient, 256) +
                            "\": it is no plain address");
    }
    return line;
}

void MailComposer::send(const Launcher& launcher) {
    const auto line = commandLine();
    // Checked separately because `commandLine` drops bad recipients without telling its caller.
    const bool hasRecipient = std::any_of(recipients_.begin(), recipients_.end(), isPlainAddress);
    const auto& run = launcher ? launcher : desktop().launcher;
    // With no usable recipient the launcher is not run at all. "Sent" means that the launcher
    // returned true, not that a mail was delivered.
    const bool sent = hasRecipient && (run ? run(line) : launchProgram(line));
    if (const auto delegate = mailComposeDelegate.lock())
        delegate->mailComposeControllerDidFinish(*this, sent ? MailComposeResult::sent : MailComposeResult::failed);
}

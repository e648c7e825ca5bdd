#include "app/PopUpControllers/MailComposer.hpp"
#include "app/Shell/ScreensaverSuspension.hpp"
#include "app/Shell/URLOpener.hpp"

#include "support/PrivateHome.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Commands = std::vector<std::vector<std::string>>;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(ApplicationLinks, OnlyTheFixedHostsWithADigitStoreIdentifierAreLinks) {
    struct Case { const char* link; bool accepted; };
    const Case cases[] = {
        {"zidurovodo://aboutme", true},
        {"zidurovodo://moreapps", true},
        {"zidurovodo://item?id=1234567890", true},
        {"zidurovodo://item?id=", false},
        {"zidurovodo://item?id=12a4", false},
        {"zidurovodo://item?id=1&x=2", false},
        {"zidurovodo://item", false},
        {"zidurovodo://aboutme?x=1", false},
        {"zidurovodo://aboutme/extra", false},
        {"zidurovodo://elsewhere", false},
        {"zidurovodo://user@aboutme", false},
        {"https://aboutme", false},
        {"zidurovodo://about me", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isApplicationLink(c.link), c.accepted) << c.link;
}

TEST(ScreensaverSuspension, SuspendsForTheWindowWhileTheIdleTimerIsOff) {
    Commands commands;
    {
        ScreensaverSuspension suspension([&](const std::vector<std::string>& c) {
            commands.push_back(c);
            return true;
        });
        suspension.setIdleTimerDisabled(true);
        EXPECT_TRUE(commands.empty()) << "no window yet";
        suspension.setWindow(0x2a00007);
        suspension.setIdleTimerDisabled(true);
        suspension.setWindow(0x2a00009);
        suspension.setIdleTimerDisabled(false);
        suspension.setIdleTimerDisabled(false);
        suspension.setIdleTimerDisabled(true);
    }
    const Commands expected{
        {"xdg-screensaver", "suspend", "0x2a00007"}, {"xdg-screensaver", "resume", "0x2a00007"},
        {"xdg-screensaver", "suspend", "0x2a00009"}, {"xdg-screensaver", "resume", "0x2a00009"},
        {"xdg-screensaver", "suspend", "0x2a00009"}, {"xdg-screensaver", "resume", "0x2a00009"},
    };
    EXPECT_EQ(commands, expected) << "the last suspension ends with the object";
}

TEST(ScreensaverSuspension, AFailedSuspendIsNotResumed) {
    Commands commands;
    ScreensaverSuspension suspension([&](const std::vector<std::string>& c) {
        commands.push_back(c);
        return false;
    });
    suspension.setWindow(7);
    suspension.setIdleTimerDisabled(true);
    EXPECT_FALSE(suspension.isSuspended());
    suspension.setIdleTimerDisabled(false);
    EXPECT_EQ(commands.size(), 1u);
}

TEST(MailComposer, TheCommandLineCarriesSubjectAndPlainAddressesOnly) {
    MailComposer composer;
    composer.setSubject("From Pixtorn");
    composer.setToRecipients({"support@maker.example", "-x@evil", "two words@x", "nobody"});
    EXPECT_EQ(composer.commandLine(),
              (std::vector<std::string>{"xdg-email", "--subject", "From Pixtorn", "support@maker.example"}));

    struct Recorder : MailComposeDelegate {
        void mailComposeControllerDidFinish(MailComposer&, MailComposeResult r) override { results.push_back(r); }
        std::vector<MailComposeResult> results;
    };
    auto delegate = std::make_shared<Recorder>();
    composer.mailComposeDelegate = delegate;
    Commands launched;
    composer.send([&](const std::vector<std::string>& c) {
        launched.push_back(c);
        return true;
    });
    composer.setToRecipients({"-x@evil"});
    composer.send([&](const std::vector<std::string>& c) {
        launched.push_back(c);
        return true;
    });
    EXPECT_EQ(launched.size(), 1u) << "a mail without a plain recipient is not handed on";
    EXPECT_EQ(delegate->results, (std::vector<MailComposeResult>{MailComposeResult::sent, MailComposeResult::failed}));
}

// The desktop's own helpers, run for real under a scratch home whose handlers record their
// arguments instead of opening anything.
TEST(DesktopHelpers, XdgOpenAndXdgEmailReachTheRegisteredHandlers) {
    if (!MailComposer::canSendMail()) GTEST_SKIP() << "xdg-utils is not installed";
    testkit::PrivateHome home;
    const auto record = home.root() / "record";
    const auto applications = home.data() / "applications";
    fs::create_directories(applications);
    fs::create_directories(home.config());
    const auto recorder = home.root() / "recorder";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);
    for (const char* scheme : {"zidurovodo", "mailto", "https"}) {
        std::ofstream(applications / (std::string("record-") + scheme + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
            << " %u\nMimeType=x-scheme-handler/" << scheme << ";\n";
    }
    std::ofstream(home.config() / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/zidurovodo=record-zidurovodo.desktop\n"
        << "x-scheme-handler/mailto=record-mailto.desktop\nx-scheme-handler/https=record-https.desktop\n";
    home.setVariable("XDG_DATA_DIRS", home.data().string());
    home.setVariable("XDG_CONFIG_DIRS", home.config().string());
    home.setVariable("XDG_CURRENT_DESKTOP", std::nullopt);
    home.setVariable("DESKTOP_SESSION", std::nullopt);
    home.setVariable("KDE_FULL_SESSION", std::nullopt);
    home.setVariable("GNOME_DESKTOP_SESSION_ID", std::nullopt);
    // The helpers look up scheme handlers only on a graphical session; the name is never
    // connected to.
    home.setVariable("DISPLAY", std::nullopt);
    home.setVariable("WAYLAND_DISPLAY", "pixtorn-test-none");
    home.setVariable("BROWSER", recorder.string());

    XdgURLOpener().open("zidurovodo://aboutme");
    ASSERT_TRUE(testkit::waitUntil([&] { return readAll(record).find("zidurovodo://aboutme") != std::string::npos; }))
        << readAll(record);
    MailComposer mail;
    mail.setToRecipients({"support@maker.example"});
    mail.setSubject("From Pixtorn");
    mail.send();
    ASSERT_TRUE(testkit::waitUntil([&] { return readAll(record).find("mailto:") != std::string::npos; }))
        << readAll(record);
    const auto text = readAll(record);
    EXPECT_NE(text.find("support@maker.example"), std::string::npos) << text;
    EXPECT_NE(text.find("From%20Pixtorn"), std::string::npos) << text;
}

TEST(DesktopHelpers, TheBuildWritesTheSchemeHandlerEntryForTheProgram) {
    const char* binary = std::getenv("VELORA_BINARY_DIR");
    const auto entry = fs::absolute(binary ? binary : ".") / "share" / "applications" / "primara-pixtorn.desktop";
    const auto text = readAll(entry);
    ASSERT_FALSE(text.empty()) << entry;
    EXPECT_NE(text.find("MimeType=x-scheme-handler/zidurovodo;\n"), std::string::npos) << text;
    const auto exec = text.find("Exec=\"");
    ASSERT_NE(exec, std::string::npos) << text;
    const auto end = text.find("\" %u\n", exec);
    ASSERT_NE(end, std::string::npos) << text;
    const fs::path program = text.substr(exec + 6, end - exec - 6);
    EXPECT_EQ(program.filename(), "Primara_Pixtorn");
    EXPECT_TRUE(fs::is_regular_file(program)) << program;
}

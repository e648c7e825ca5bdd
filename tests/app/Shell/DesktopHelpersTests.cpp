/*
 * Checks how the program talks to the desktop: which links it accepts, when it suspends the
 * screensaver, how it builds a mail command, and what the real xdg tools do with its links. The
 * first tests hand a lambda to the class under test in place of a process launcher, collect the
 * argument lists and compare them. The later ones run xdg-open, xdg-email and xdg-mime in a
 * scratch environment. That environment has to be complete before the first helper starts.
 * Handlers run as separate processes, so results are awaited by polling or through the main run
 * loop.
 */
#include "app/PopUpControllers/MailComposer.hpp"
#include "app/Shell/ScreensaverSuspension.hpp"
#include "app/Shell/URLOpener.hpp"

#include "ProgramProcess.hpp"
#include "ProgramTestKit.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "support/CommandOutput.hpp"
#include "support/PrivateHome.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Commands = std::vector<std::vector<std::string>>;

// A file that does not exist yet reads as an empty string, because the unopened stream is at its
// end at once. The polling below relies on this, as the record file appears only when a handler
// first writes to it.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(ApplicationLinks, OnlyTheFixedHostsWithADigitStoreIdentifierAreLinks) {
    struct Case { const char* link; bool accepted; };
    // The refused links differ from the accepted ones in small ways: an empty or non-digit
    // identifier, an added parameter, path or user part, another host or scheme, a space.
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
    // Declared outside the block because the destructor of the suspension still appends its final
    // resume through the captured reference.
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
        // Changing the window during a suspension yields two commands: resume for 0x2a00007, then
        // suspend for 0x2a00009. Repeating a timer state, as in the calls before and after, yields
        // none.
        suspension.setWindow(0x2a00009);
        suspension.setIdleTimerDisabled(false);
        suspension.setIdleTimerDisabled(false);
        suspension.setIdleTimerDisabled(true);
    }
    // Six commands for seven calls and the destructor: the first window suspends, the change of
    // window gives two, switching off resumes, switching on suspends, and the end of the block
    // resumes.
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
        // Returning false tells the suspension that the command did not work, so it must not count
        // itself as suspended.
        return false;
    });
    suspension.setWindow(7);
    suspension.setIdleTimerDisabled(true);
    EXPECT_FALSE(suspension.isSuspended());
    suspension.setIdleTimerDisabled(false);
    // The one command is the failed suspend; switching the timer state back adds no resume, since
    // there is nothing to undo.
    EXPECT_EQ(commands.size(), 1u);
}

TEST(MailComposer, TheCommandLineCarriesSubjectAndPlainAddressesOnly) {
    MailComposer composer;
    composer.setSubject("From Pixtorn");
    // One recipient of four survives. The second starts with a dash and could be read as an option
    // by xdg-email, the third contains a space and the last has no at sign.
    composer.setToRecipients({"support@maker.example", "-x@evil", "two words@x", "nobody"});
    EXPECT_EQ(composer.commandLine(),
              (std::vector<std::string>{"xdg-email", "--subject", "From Pixtorn", "support@maker.example"}));

    struct Recorder : MailComposeDelegate {
        void mailComposeControllerDidFinish(MailComposer&, MailComposeResult r) override { results.push_back(r); }
        std::vector<MailComposeResult> results;
    };
    // The test keeps its own shared pointer, so the recorder lives through both sends and its
    // results can be read afterwards.
    auto delegate = std::make_shared<Recorder>();
    composer.mailComposeDelegate = delegate;
    Commands launched;
    composer.send([&](const std::vector<std::string>& c) {
        launched.push_back(c);
        return true;
    });
    // With its only recipient dropped, the second send does not call the launcher but still
    // reports to the delegate. One launch therefore stands against two results, sent and then
    // failed.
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
    // Writes a shell script that appends each argument on a line of its own, so the later mail
    // does not erase the earlier link. The temporary stream closes at the end of the statement;
    // the script is then complete and no longer open for writing when a helper executes it.
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);
    // One desktop entry per scheme, each starting the recorder; %u is replaced by the link being
    // opened.
    for (const char* scheme : {"zidurovodo", "mailto", "https"}) {
        std::ofstream(applications / (std::string("record-") + scheme + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
            << " %u\nMimeType=x-scheme-handler/" << scheme << ";\n";
    }
    std::ofstream(home.config() / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/zidurovodo=record-zidurovodo.desktop\n"
        << "x-scheme-handler/mailto=record-mailto.desktop\nx-scheme-handler/https=record-https.desktop\n";
    // The system-wide search paths also point into the scratch home, so entries installed on the
    // machine cannot answer for these schemes.
    home.setVariable("XDG_DATA_DIRS", home.data().string());
    home.setVariable("XDG_CONFIG_DIRS", home.config().string());
    // Without these variables the xdg tools recognise no particular desktop and use their generic
    // lookup, which reads the files written above, instead of calling a desktop's own opener.
    home.setVariable("XDG_CURRENT_DESKTOP", std::nullopt);
    home.setVariable("DESKTOP_SESSION", std::nullopt);
    home.setVariable("KDE_FULL_SESSION", std::nullopt);
    home.setVariable("GNOME_DESKTOP_SESSION_ID", std::nullopt);
    // The helpers look up scheme handlers only on a graphical session; the name is never
    // connected to.
    home.setVariable("DISPLAY", std::nullopt);
    home.setVariable("WAYLAND_DISPLAY", "pixtorn-test-none");
    // The generic lookup can fall back to a browser, so that path too ends in the recorder rather
    // than in a real browser.
    home.setVariable("BROWSER", recorder.string());

    XdgURLOpener().open("zidurovodo://aboutme");
    // The handler may still be running when open() returns, so the record is polled. The assertion
    // stops the test here, before the mail adds to the same file.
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
    // The subject reaches the handler inside a mailto link, where its space is percent-encoded:
    // "From Pixtorn" becomes "From%20Pixtorn".
    EXPECT_NE(text.find("From%20Pixtorn"), std::string::npos) << text;
}

// The README's one command installs the build's desktop entry for the user; then the desktop's
// own xdg-open hands a link of the scheme to the built program, which takes it.
TEST(DesktopHelpers, TheReadmesCommandInstallsTheEntryAndXdgOpenHandsALinkToTheBuiltProgram) {
    if (!MailComposer::canSendMail()) GTEST_SKIP() << "xdg-utils is not installed";
    if (testkit::commandOutput("command -v desktop-file-install").empty())
        GTEST_SKIP() << "desktop-file-utils is not installed";
    const char* binaryDir = std::getenv("VELORA_BINARY_DIR");
    std::string binary = fs::absolute(binaryDir ? binaryDir : ".").lexically_normal().string();
    // Normalising a path that ends in a dot leaves a trailing slash, for example "/b/." becomes
    // "/b/". It is removed because a slash is added again below; the size check keeps a bare "/"
    // intact.
    if (binary.size() > 1 && binary.back() == '/') binary.pop_back();
    // Four steps up from this source file: Shell, app, tests, then the source root that holds the
    // README.
    const fs::path source = fs::absolute(__FILE__).parent_path().parent_path().parent_path().parent_path();
    const auto entry = fs::path(binary) / "share" / "applications" / "primara-pixtorn.desktop";
    // The validator prints nothing for a valid entry, so any output, including errors redirected
    // from stderr, fails the check.
    EXPECT_EQ(testkit::commandOutput("desktop-file-validate '" + entry.string() + "' 2>&1"), "");
    const std::string text = readAll(entry);
    EXPECT_NE(text.find("MimeType=x-scheme-handler/zidurovodo;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Exec=" + (fs::path(binary) / "bin" / "Primara_Pixtorn").string() + " %u\n"), std::string::npos)
        << text;

    // The command as the README gives it, for the build folder of this run.
    std::string command;
    std::istringstream readme(readAll(source / "README.md"));
    // If several lines start with the command's name, the last one is used.
    for (std::string line; std::getline(readme, line);)
        if (line.starts_with("desktop-file-install ")) command = line;
    ASSERT_FALSE(command.empty()) << "the README names no desktop-file-install command";
    // Each "build/" is replaced by the real folder, and the search resumes after the inserted
    // text. With binary "/w/build", the command "x build/share" becomes "x /w/build/share" and at
    // moves from 2 to 10, the slash that ends the insertion. Without that step, the "build/"
    // inside the inserted path would match again, without end.
    for (auto at = command.find("build/"); at != std::string::npos; at = command.find("build/", at + 1)) {
        command.replace(at, 6, binary + "/");
        at += binary.size();
    }

    ProgramFolder folder;
    auto environment = folder.home();
    environment["HOME"] = folder.path;
    // Home and system paths all lie in the scratch folder, so the lookup finds what the README's
    // command installs and not an entry of the machine.
    environment["XDG_DATA_DIRS"] = folder.path + "/system";
    environment["XDG_CONFIG_DIRS"] = folder.path + "/system";
    for (const char* desktop : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        environment[desktop] = "";
    // The helpers look up scheme handlers only on a graphical session; the name is never
    // connected to, and the program runs without screens.
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "pixtorn-test-none";
    environment["VELORA_AUDIO_DEVICE"] = "null";
    // env takes its removals before its assignments.
    std::string removals, settings;
    // An empty value means that the variable is to be absent: DISPLAY gives "-u DISPLAY ", while
    // WAYLAND_DISPLAY gives "WAYLAND_DISPLAY='pixtorn-test-none' ". Values stand in single quotes
    // and so must not contain one.
    for (const auto& [name, value] : environment) {
        if (value.empty()) removals += "-u " + name + " ";
        else settings += name + "='" + value + "' ";
    }
    const std::string assignments = removals + settings;
    // Single quotes keep the outer shell from expanding the command. The inner sh does it after
    // env has set the scratch HOME, so a home path in the command leads into the folder. The
    // command itself must hold no single quote.
    EXPECT_EQ(std::system(("cd '" + folder.path + "' && env " + assignments + "sh -c '" + command + "' >/dev/null 2>&1").c_str()), 0)
        << command;
    // Confirms the registration by itself first, so a failure further down points to the opening
    // rather than the installation.
    EXPECT_EQ(testkit::commandOutput("env " + assignments + "xdg-mime query default x-scheme-handler/zidurovodo"),
              "primara-pixtorn.desktop\n");

    const std::string xdgOpen = testkit::commandOutput("command -v xdg-open");
    // The command output ends in a newline, which has to be cut off before it can serve as a
    // program path. The link is then awaited as a whole line of the output.
    ProgramProcess opened(xdgOpen.substr(0, xdgOpen.find('\n')), {"zidurovodo://aboutme"}, environment, folder.path);
    ASSERT_TRUE(opened.started());
    EXPECT_TRUE(testkit::waitUntil([&] {
        const auto lines = opened.outputLines();
        return std::find(lines.begin(), lines.end(), "zidurovodo://aboutme") != lines.end();
    })) << opened.output() << opened.errors();
    opened.signal(SIGINT);
    // The wait is bounded, so a process that does not end after the interrupt fails the test
    // instead of blocking it.
    EXPECT_TRUE(opened.waitForExit(testkit::kHungTestSeconds));
}

// What xdg-open says reaches the opener's caller: a link no desktop entry handles is reported
// as not opened, one whose handler ran as opened.
TEST(DesktopHelpers, AnOpenerReportsWhetherXdgOpenOpenedTheLink) {
    if (!MailComposer::canSendMail()) GTEST_SKIP() << "xdg-utils is not installed";
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "a handler is registered" : "no handler");
        // Each round gets a fresh home, so the two rounds share no registration.
        testkit::PrivateHome home;
        const auto applications = home.data() / "applications";
        fs::create_directories(applications);
        fs::create_directories(home.config());
        if (registered) {
            // The handler is the command true, which ignores the link and exits with success; that
            // is enough for xdg-open to report the link as opened.
            std::ofstream(applications / "record-zidurovodo.desktop")
                << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=true %u\nMimeType=x-scheme-handler/zidurovodo;\n";
            std::ofstream(home.config() / "mimeapps.list")
                << "[Default Applications]\nx-scheme-handler/zidurovodo=record-zidurovodo.desktop\n";
        }
        home.setVariable("XDG_DATA_DIRS", home.data().string());
        home.setVariable("XDG_CONFIG_DIRS", home.config().string());
        for (const char* desktop : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            home.setVariable(desktop, std::nullopt);
        home.setVariable("DISPLAY", std::nullopt);
        home.setVariable("WAYLAND_DISPLAY", "pixtorn-test-none");
        // The fallback browser is the command false, which exits with an error. Without a handler,
        // xdg-open then has nothing that succeeds, and the round expects false.
        home.setVariable("BROWSER", "false");
        // The optional separates "no answer yet" from an answer of false. The callback is awaited
        // by running the main loop, not by sleeping.
        std::optional<bool> opened;
        XdgURLOpener().openReporting("zidurovodo://aboutme", [&](bool result) { opened = result; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return opened.has_value(); }, testkit::kHungTestSeconds));
        EXPECT_EQ(*opened, registered);
    }
    // A refused link must still call back with false; a caller waiting for the answer would
    // otherwise hang.
    std::optional<bool> refused;
    XdgURLOpener().openReporting("zidurovodo://elsewhere", [&](bool result) { refused = result; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return refused.has_value(); }, testkit::kHungTestSeconds));
    EXPECT_FALSE(*refused) << "a link that is none of the program's is not opened";
}

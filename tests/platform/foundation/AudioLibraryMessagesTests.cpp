/*
 * Provokes real error lines from ALSA and JACK and checks that they arrive at a handler instead of
 * on stderr. The handler, keep, stores each line in a shared list behind its library's name, and
 * takeHeard empties that list. ALSA routing is switched on and off by a call, while JACK routing
 * lasts as long as a scope object.
 */
#include "platform/foundation/AudioLibraryMessages.hpp"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <string>
#include <vector>

namespace {

// Held both when a line is added and when the list is taken, so the handler may run on another
// thread.
std::mutex heardMutex;
std::vector<std::string> heard;

void keep(std::string_view library, std::string_view text) {
    std::lock_guard lock(heardMutex);
    heard.push_back(std::string(library) + ": " + std::string(text));
}

// The exchange leaves an empty list behind, so a call whose result is dropped serves as a reset.
std::vector<std::string> takeHeard() {
    std::lock_guard lock(heardMutex);
    return std::exchange(heard, {});
}

// Asks for real text after the prefix and no newline at the end: for "ALSA" a line needs more than
// 6 characters, so "ALSA: " alone does not count.
bool anyFrom(const std::vector<std::string>& lines, const std::string& library) {
    for (const auto& line : lines)
        if (line.starts_with(library + ": ") && line.size() > library.size() + 2 && line.back() != '\n') return true;
    return false;
}

TEST(AudioLibraryMessages, ALSALinesOfAMissingCardReachTheHandlerAndNotTheTerminal) {
    platform::routeALSAMessages(&keep);
    takeHeard();
    testing::internal::CaptureStderr();
    snd_pcm_t* pcm = nullptr;
    const int opened = snd_pcm_open(&pcm, "hw:97,0", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    const std::string terminal = testing::internal::GetCapturedStderr();
    if (opened == 0) snd_pcm_close(pcm);
    // Comes before the ASSERT, which would leave the test early with keep still installed.
    platform::routeALSAMessages(nullptr);
    ASSERT_LT(opened, 0) << "a card numbered 97 exists";
    EXPECT_TRUE(anyFrom(takeHeard(), "ALSA"));
    EXPECT_EQ(terminal.find("ALSA lib"), std::string::npos) << terminal;
}

TEST(AudioLibraryMessages, JACKLinesWhileProbingAMissingServerReachTheHandlerOnlyInsideTheScope) {
    // The process id keeps the name from matching a server that is really running.
    const std::string missing = "velora-no-such-server-" + std::to_string(::getpid());
    auto probe = [&] {
        jack_status_t status{};
        // JackServerName makes the library read the extra name argument, and JackNoStartServer
        // keeps it from launching a server to satisfy the call.
        jack_client_t* client = jack_client_open("probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                                 &status, missing.c_str());
        if (client) jack_client_close(client);
        return client == nullptr;
    };
    std::string terminal;
    bool refused = false;
    {
        platform::JACKMessageScope scope(&keep);
        takeHeard();
        testing::internal::CaptureStderr();
        refused = probe();
        // The device layer's warnings, as it writes them.
        std::cerr << '\n' << "RtApiPulse::DeviceInfo pa_context_connect() failed" << "\n\n";
        terminal = testing::internal::GetCapturedStderr();
    }
    ASSERT_TRUE(refused);
    const auto lines = takeHeard();
    EXPECT_TRUE(anyFrom(lines, "JACK"));
    // The newlines written around the text are gone and a library name is put in front, so the
    // scope also takes in what is written to std::cerr.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "RtAudio: RtApiPulse::DeviceInfo pa_context_connect() failed"),
              lines.end());
    EXPECT_EQ(terminal, "");

    // After the scope the library's lines reach the terminal again and the handler hears nothing.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(probe());
    std::cerr << "after the scope" << std::endl;
    terminal = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(takeHeard().empty());
    EXPECT_NE(terminal.find("after the scope"), std::string::npos);
    // There must be more than the test's own line; the rest is what JACK printed during the second
    // probe.
    EXPECT_NE(terminal, "after the scope\n");
}

} // namespace

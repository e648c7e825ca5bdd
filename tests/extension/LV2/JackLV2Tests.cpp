// The plug-in in a real host: jalv on the JACK server plays jack_midiseq's notes for
// jack_capture, takes a state folder lilv saved, and follows the transport a client rolls.

#include "Envelope.hpp"
#include "JalvPeers.hpp"
#include "app/Audio/BaseParameter.hpp"
#include "extension/LV2/LV2Identity.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "support/CommandOutput.hpp"
#include "support/JackAvailability.hpp"
#include "support/JackXrunWatch.hpp"
#include "support/LV2PluginHost.hpp"
#include "support/ProcessPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/transport.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace jalvpeers;

// A JACK client that is the timebase master at a fixed tempo and rolls the transport.
class TransportRoller {
public:
    explicit TransportRoller(double tempo) : tempo_(tempo) {
        // The process id keeps clients of parallel runs apart. With no server running the open
        // fails instead of starting one, and the object then stays inert.
        client_ = jack_client_open(("pixtornroll" + std::to_string(::getpid())).c_str(), JackNoStartServer, nullptr);
        if (!client_) return;
        // The 0 asks for the timebase unconditionally, even if another client holds it. JACK keeps
        // the pointer to this object, so the object must stay where it is until the client is
        // closed.
        jack_set_timebase_callback(client_, 0, &TransportRoller::timebase, this);
        jack_activate(client_);
        // Rolling starts from frame 0, so the beats are counted from there.
        jack_transport_locate(client_, 0);
        jack_transport_start(client_);
    }
    ~TransportRoller() {
        if (!client_) return;
        // The transport belongs to the server, not to this client, and would go on rolling for
        // later tests if it were not stopped here.
        jack_transport_stop(client_);
        jack_release_timebase(client_);
        jack_client_close(client_);
    }
    bool rolling() const {
        return client_ && jack_transport_query(client_, nullptr) == JackTransportRolling;
    }

private:
    // Turns the frame into bar, beat and tick. At 240 beats per minute and 48000 Hz, frame 66000
    // is 1.375 seconds or 5.5 beats: bar 2, beat 2, tick 960.
    static void timebase(jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void* self) {
        const double tempo = static_cast<TransportRoller*>(self)->tempo_;
        const double beats = double(position->frame) / position->frame_rate * tempo / 60.0;
        // Tells readers of the position that the bar, beat and tick fields are filled in.
        position->valid = JackPositionBBT;
        position->beats_per_bar = 4.0f;
        position->beat_type = 4.0f;
        position->ticks_per_beat = 1920.0;
        position->beats_per_minute = tempo;
        // JACK counts bars and beats from 1, hence the added ones.
        position->bar = static_cast<std::int32_t>(beats / 4.0) + 1;
        position->beat = static_cast<std::int32_t>(beats - (position->bar - 1) * 4.0) + 1;
        position->tick = static_cast<std::int32_t>((beats - std::floor(beats)) * 1920.0);
        position->bar_start_tick = 0.0;
    }

    double tempo_;
    jack_client_t* client_ = nullptr;
};

} // namespace

TEST(LV2Jack, JalvTurnsJackMidiseqNotesIntoSoundThatJackCaptureRecords) {
    SKIP_WITHOUT_JACK("jalv");
    SKIP_WITHOUT_JACK("jack_midiseq");
    SKIP_WITHOUT_JACK("jack_capture");
    Scratch scratch;
    Jalv jalv(scratch.folder, {});
    ASSERT_TRUE(jalv.started());
    // The sequencer is connected to jalv's event port by name, so that port has to exist first.
    ASSERT_TRUE(jalv.waitForPorts()) << jalv.output();
    const auto sequencer = startSequencer("pixtornseq" + std::to_string(::getpid()), jalv.client() + ":events");
    double rate = 0;
    const auto left = record(jalv, scratch.folder, 3, rate);
    // Rules out an empty or cut-off recording before its loudness is judged.
    ASSERT_GT(left.size(), 48000u) << jalv.output();
    EXPECT_GT(envelope::peak(left), 0.01f) << jalv.output();
}

TEST(LV2Jack, ThePlugInInJalvOpensNoJackClientOfItsOwn) {
    SKIP_WITHOUT_JACK("jalv");
    Scratch scratch;
    Jalv jalv(scratch.folder, {});
    ASSERT_TRUE(jalv.started());
    ASSERT_TRUE(jalv.waitForPorts()) << jalv.output();
    // The instance exists before jalv's ports do; its notes come only from the host.
    const std::string clients = testkit::commandOutput("jack_lsp 2>/dev/null");
    // The list names ports as client:port, so a client under that name would show up in it.
    EXPECT_EQ(clients.find("Velora"), std::string::npos) << clients;
}

// jalv takes the plug-in's latency port and tells the server: the outputs' playback latency and
// the events' capture latency are the frames the lilv harness reads from the port at the
// server's rate, the delay its own test measures in the audio.
TEST(LV2Jack, JalvTellsTheJackServerThePlugInsLatencyOnItsPorts) {
    SKIP_WITHOUT_JACK("jalv");
    SKIP_WITHOUT_JACK("jack_lsp");
    // This client lives only long enough to learn the server's rate. The latency is counted in
    // frames, so the harness must run at the same rate as jalv.
    jack_client_t* client = jack_client_open(("pixtornrate" + std::to_string(::getpid())).c_str(), JackNoStartServer, nullptr);
    ASSERT_NE(client, nullptr);
    const double rate = jack_get_sample_rate(client);
    jack_client_close(client);
    float reported = 0.0f;
    {
        testkit::LV2World world;
        testkit::LV2Instance instance(world, rate);
        ASSERT_NE(instance.instance(), nullptr);
        // The latency is an output port, which holds the plug-in's figure only after a run.
        instance.run(256);
        // A missing port becomes 0 and fails the assertion below.
        reported = instance.controlOutput(lv2identity::kLatencySymbol).value_or(0.0f);
    }
    ASSERT_GT(reported, 0.0f);
    // jack_lsp prints whole frames, so the fraction is dropped before the text is built. Each
    // range has the same lowest and highest latency.
    const std::string frames = std::to_string(static_cast<int>(reported));
    Scratch scratch;
    Jalv jalv(scratch.folder, {});
    ASSERT_TRUE(jalv.started());
    ASSERT_TRUE(jalv.waitForPorts()) << jalv.output();
    const std::pair<std::string, std::string> expected[] = {
        {lv2identity::kLeftOutputSymbol, "port playback latency = [ " + frames + " " + frames + " ] frames"},
        {lv2identity::kRightOutputSymbol, "port playback latency = [ " + frames + " " + frames + " ] frames"},
        {lv2identity::kEventsSymbol, "port capture latency = [ " + frames + " " + frames + " ] frames"}};
    for (const auto& [symbol, line] : expected) {
        const std::string command = "jack_lsp -l '" + jalv.client() + ":" + symbol + "' 2>/dev/null";
        std::string listed;
        // Latencies reach the server some time after the ports appear, so the listing is repeated
        // until the line turns up.
        EXPECT_TRUE(testkit::waitUntil([&] {
            listed = testkit::commandOutput(command);
            return listed.find(line) != std::string::npos;
        })) << listed << "\nwanted: " << line;
    }
}

TEST(LV2Jack, JalvTakesAStateFolderTheLilvHarnessSaved) {
    SKIP_WITHOUT_JACK("jalv");
    Scratch scratch;
    const fs::path stateFolder = scratch.folder / "saved.lv2";
    {
        testkit::LV2World world;
        testkit::LV2Instance instance(world);
        ASSERT_NE(instance.instance(), nullptr);
        instance.control(*instance.portIndex(hostIdentifier(BaseParameter::cutoff))) = 0.25f;
        // The control is a value in a port, so the plug-in sees it only in a run, which must come
        // before the state is asked for.
        instance.run(256);
        LilvState* state = instance.lilvState();
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(lilv_state_save(world.world(), world.urids().mapFeatureData(), world.urids().unmapFeatureData(), state,
                                  nullptr, stateFolder.c_str(), "state.ttl"),
                  0);
        // The state belongs to the caller and is freed once it is written to the folder.
        lilv_state_free(state);
    }
    // A saved state also lists port values, so this makes sure the plug-in's own full state was
    // written too.
    ASSERT_NE(readFile(stateFolder / "state.ttl").find(lv2identity::kFullStateURI), std::string::npos);
    Jalv jalv(scratch.folder, {"-l", stateFolder.string()});
    ASSERT_TRUE(jalv.started());
    ASSERT_TRUE(jalv.waitForPorts()) << jalv.output();
    // Asks jalv to print its controls. The answer comes from another process, so the output is
    // polled for it.
    jalv.command("controls");
    EXPECT_TRUE(testkit::waitUntil([&] { return jalv.output().find("pixtorncutoff = 0.25") != std::string::npos; }))
        << jalv.output();
}

TEST(LV2Jack, JalvFollowsTheJackTransportAClientRolls) {
    SKIP_WITHOUT_JACK("jalv");
    SKIP_WITHOUT_JACK("jack_midiseq");
    SKIP_WITHOUT_JACK("jack_capture");
    constexpr double kTempo = 240.0;
    Scratch scratch;
    // Attack and release at 0 give each step a sharp onset, and the short gate lets the sound fall
    // before the next one, so the rises can be counted.
    Jalv jalv(scratch.folder, {"-c", "pixtornseqEnable=1", "-c", "pixtornseqGate=0.4", "-c", "pixtornattack=0",
                               "-c", "pixtornrelease=0", "-c", "pixtornattack2=0", "-c", "pixtornrelease2=0"});
    ASSERT_TRUE(jalv.started());
    ASSERT_TRUE(jalv.waitForPorts()) << jalv.output();
    TransportRoller roller(kTempo);
    // Starting the transport is only a request, so the test waits until the server reports it
    // rolling.
    ASSERT_TRUE(testkit::waitUntil([&] { return roller.rolling(); }));
    const auto sequencer = startSequencer("pixtornseq" + std::to_string(::getpid()), jalv.client() + ":events");
    // jack_midiseq releases its note once a loop, so a step or two of each loop plays no onset. A loaded
    // server drops a late client's cycle, and a cycle jack_capture misses is missing from the take, which
    // moves the steps after it closer: a take the server reported an xrun in is taken again.
    testkit::JackXrunWatch watch;
    ASSERT_TRUE(watch.connected());
    double rate = 0;
    double spacing = 0;
    bool clean = false;
    for (int take = 1; take <= testkit::kJackTakes && !clean; ++take) {
        // Reset right before the recording, so the count covers this take alone.
        watch.reset();
        const auto left = record(jalv, scratch.folder, 4, rate);
        ASSERT_GT(left.size(), 48000u) << jalv.output();
        clean = watch.count() == 0;
        // Loudness is taken in windows of 5 ms, 240 frames at 48000 Hz. Left-out steps do not
        // widen the result: distances of 25, 25 and 50 windows count as 1, 1 and 2 steps, so 100
        // windows over 4 steps give 25.
        spacing = envelope::pulseSpacing(envelope::windowPeaks(left, std::size_t(rate * 0.005)));
    }
    // Without an undisturbed take the spacing proves nothing about the plug-in, so the test is
    // skipped, not failed.
    if (!clean) GTEST_SKIP() << "the server reported xruns in each of " << testkit::kJackTakes << " takes";

    // The same steps rendered by the harness at the same tempo.
    testkit::LV2World world;
    // Uses the rate of the recording, so that windows in both spacings are equally long.
    testkit::LV2Instance instance(world, rate);
    for (const char* symbol : {"pixtornattack", "pixtornrelease", "pixtornattack2", "pixtornrelease2"})
        instance.control(*instance.portIndex(symbol)) = 0.0f;
    instance.control(*instance.portIndex("pixtornseqEnable")) = 1.0f;
    instance.control(*instance.portIndex("pixtornseqGate")) = 0.4f;
    // The note is never released here, so the harness plays the steps without the gaps
    // jack_midiseq causes.
    instance.queueMIDI(0, {0x90, 60, 100});
    std::vector<float> rendered;
    double beat = 0;
    // Four seconds in blocks of 256 frames, 750 of them at 48000 Hz.
    for (int b = 0; b < int(4 * rate / 256); ++b) {
        instance.queuePosition(0, {beat, std::nullopt, std::nullopt, 4.0, kTempo, 1.0});
        instance.run(256);
        // Each block reports the beat at its own start. At 48000 Hz and this tempo a block adds
        // about 0.0213 beats.
        beat += 256.0 / rate * kTempo / 60.0;
        const auto out = instance.left(256);
        rendered.insert(rendered.end(), out.begin(), out.end());
    }
    const double expected = envelope::pulseSpacing(envelope::windowPeaks(rendered, std::size_t(rate * 0.005)));
    // With fewer than three rises the spacing is 0. Two silent recordings would then agree at 0
    // and pass the comparison below.
    ASSERT_GT(expected, 0.0);
    EXPECT_NEAR(spacing, expected, 0.1 * expected) << jalv.output();
}

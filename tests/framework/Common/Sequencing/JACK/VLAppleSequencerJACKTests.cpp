// A new user's first steps: a file written by an independent MIDI library loads into the
// sequencer and plays to a JACK MIDI port that JACK's own jack_midi_dump reads.

#include "framework/Common/Sequencing/VLAppleSequencer.hpp"

#include "platform/coremidi/MIDIServer.hpp"
#include "support/CommandOutput.hpp"
#include "support/JackXrunWatch.hpp"
#include "support/ProcessPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// The pitches of the note-ons and note-offs jack_midi_dump has written so far.
struct Dumped {
    std::vector<int> ons, offs;
};

// Reads the whole file afresh on each call, so it can be polled while jack_midi_dump is still
// writing; a file that can't be opened gives empty lists.
Dumped readDump(const std::string& path) {
    Dumped dumped;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        int channel = 0, pitch = 0;
        for (auto [label, list] : {std::pair{"note on  (channel %d): pitch %d", &dumped.ons},
                                   std::pair{"note off (channel %d): pitch %d", &dumped.offs}}) {
            // The first eight characters are "note on " with its space and "note off", so neither
            // label matches the other's lines. The scan begins at the match and skips whatever
            // stands before it.
            const auto at = line.find(std::string(label).substr(0, 8));
            if (at != std::string::npos && std::sscanf(line.c_str() + at, label, &channel, &pitch) == 2)
                list->push_back(pitch);
        }
    }
    return dumped;
}

TEST(VLAppleSequencerJACK, PlaysAFileWrittenByMidoToJackMidiDumpEachNoteOnceInOrder) {
    auto& server = platform::MIDIServer::shared();
    if (server.backendKind() != platform::MIDIBackendKind::jack &&
        !server.useBackend(platform::MIDIBackendKind::jack)) {
        // With the variable set, a missing server is a failure instead of a skip, so a run meant
        // to cover JACK can't pass by leaving it out.
        if (std::getenv("VELORA_REQUIRE_JACK")) FAIL() << "no JACK server reachable, and VELORA_REQUIRE_JACK is set";
        GTEST_SKIP() << "no JACK server reachable";
    }
    const std::string tag = std::to_string(getpid());
    const auto folder = std::filesystem::temp_directory_path() / ("vlseq-jack-" + tag);
    std::filesystem::create_directories(folder);
    const auto file = folder / "scale.mid";
    const std::vector<int> pitches = {60, 62, 64, 65, 67, 69, 71, 72};
    std::string script = "import mido\nf = mido.MidiFile(type=1, ticks_per_beat=480)\n"
                         "f.tracks.append(mido.MidiTrack([mido.MetaMessage('set_tempo', tempo=500000)]))\n"
                         "t = mido.MidiTrack()\nf.tracks.append(t)\n";
    // Each note lasts 240 ticks, half a beat, and the next starts on the tick where it ends, so
    // the eight notes fill 4 beats. The tempo sits in a track of its own, which the sequencer
    // doesn't count among its tracks.
    for (int pitch : pitches)
        script += "t.append(mido.Message('note_on', note=" + std::to_string(pitch) +
                  ", velocity=100, time=0))\nt.append(mido.Message('note_off', note=" + std::to_string(pitch) +
                  ", time=240))\n";
    script += "f.save('" + file.string() + "')\n";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python reads it.
    std::ofstream(folder / "write.py") << script;
    testkit::commandOutput("/usr/bin/python3 " + (folder / "write.py").string() + " 2>&1");
    ASSERT_TRUE(std::filesystem::exists(file)) << "the fixture writer needs python3-mido";

    // A loaded server drops the cycle of a client that is late, and the events the sequencer's
    // client wrote in it reach no one: a take the server reported an xrun in that lost notes is
    // played again.
    testkit::JackXrunWatch watch;
    ASSERT_TRUE(watch.connected());
    Dumped dumped;
    std::string text;
    bool judged = false;
    for (int take = 1; take <= testkit::kJackTakes && !judged; ++take) {
        // Clears the count, so a take is judged by its own xruns and not by those of an earlier
        // one.
        watch.reset();
        const std::string client = "vlseqdump" + tag + "_" + std::to_string(take);
        const std::string dump = (folder / ("dump-" + std::to_string(take) + ".txt")).string();
        {
            testkit::ProcessPeer monitor({"jack_midi_dump", client}, dump);
            ASSERT_TRUE(monitor.started());
            std::optional<MIDIEndpointRef> port;
            ASSERT_TRUE(
                testkit::waitUntil([&] { return (port = server.externalEndpoint(client + ":input")).has_value(); }))
                << "jack_midi_dump's input port";

            auto sequencer = VLAppleSequencer::fromURL(file);
            ASSERT_EQ(sequencer->tracks.size(), 1u);
            sequencer->setGlobalMIDIOutput(*port);
            // Four beats at tempo 120 take 2 seconds; at rate 4 they take half a second.
            sequencer->setRate(4);
            sequencer->play();
            const auto played = [&] { return sequencer->currentPosition().beats > 5; };
            // A note lost to an xrun never arrives, so once an xrun was reported the wait may also
            // end by position. Beat 5 lies a full beat after the last note-off.
            EXPECT_TRUE(testkit::waitUntil([&] {
                return readDump(dump).offs.size() >= pitches.size() || (watch.count() > 0 && played());
            })) << "heard " << readDump(dump).ons.size() << " notes";
            // Playing on past beat 5 gives a repeated note time to show in the dump.
            ASSERT_TRUE(testkit::waitUntil(played));
            sequencer->stop();
        }
        dumped = readDump(dump);
        std::ostringstream all;
        all << std::ifstream(dump).rdbuf();
        text = all.str();
        // A take counts if the server reported no xrun, or if enough messages came through anyway;
        // the comparisons after the loop then decide.
        judged = watch.count() == 0 || (dumped.ons.size() >= pitches.size() && dumped.offs.size() >= pitches.size());
    }
    if (!judged) GTEST_SKIP() << "the server reported xruns that lost notes in each of " << testkit::kJackTakes << " takes";
    EXPECT_EQ(dumped.ons, pitches) << text;
    EXPECT_EQ(dumped.offs, pitches) << text;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

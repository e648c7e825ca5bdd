/*
 * Checks what a single track offers once its file is parsed: events, channel events, meta events,
 * length and name, and the tempo track's own tempo. Track tests go through onlyTrack, which wraps
 * a payload in a one-track file; tempo track tests use whole files, or build the track directly
 * from its tempo bytes. Positions are in beats, running tick totals divided by the header's
 * division.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIFile.hpp"
#include "framework/Common/MIDI/MIDIFile/MIDIFileTestSupport.hpp"

#include <gtest/gtest.h>

namespace {

using namespace midifiletest;

// Uses EXPECT because a fatal assertion cannot stand in a function that returns a value; on a
// wrong count the caller gets an empty track rather than an out-of-range read.
VLMIDIFileTrack onlyTrack(const Bytes& payload, std::uint16_t division = 480) {
    auto tracks = singleTrack(payload, division).tracks();
    EXPECT_EQ(tracks.size(), 1u);
    return tracks.empty() ? VLMIDIFileTrack{} : tracks[0];
}

// Note on 60, a sysex, a running-status note on 62, a name, a program change,
// note off 60 and the end of the track at tick 1920.
const Bytes kMixed = {0x00, 0x90, 0x3C, 0x64, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xFF, 0x03, 0x03, 'O',
                      'n',  'e',  0x60, 0xC1, 0x05, 0x60, 0x90, 0x3E, 0x50, 0x83, 0x60, 0x80, 0x3C, 0x00,
                      0x00, 0xFF, 0x03, 0x03, 'T',  'w',  'o',  0x89, 0x60, 0xFF, 0x2F, 0x00};

TEST(VLMIDIFileTrack, OffersItsEventsInBeats) {
    auto track = onlyTrack(kMixed);
    struct Expected {
        Bytes data;
        double beats;
    };
    // Deltas accumulate across every event, including the meta events missing from this list: 96
    // ticks is beat 0.2, 192 is 0.4 and 192 + 480 = 672 is 1.4. The system-exclusive data keeps
    // its length byte, 0x02.
    const std::vector<Expected> events = {
        {{0x90, 0x3C, 0x64}, 0}, {{0xF0, 0x02, 0x7E, 0xF7}, 0}, {{0xC1, 0x05}, 0.2}, {{0x90, 0x3E, 0x50}, 0.4},
        {{0x80, 0x3C, 0x00}, 1.4}};
    auto all = track.events();
    ASSERT_EQ(all.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(all[i].data, events[i].data) << i;
        EXPECT_DOUBLE_EQ(*all[i].positionInBeats, events[i].beats) << i;
        EXPECT_EQ(all[i].offset, 0u) << i;
    }
    auto channel = track.channelEvents();
    ASSERT_EQ(channel.size(), 4u) << "the system-exclusive event is left out";
    EXPECT_EQ(channel[1].data, (Bytes{0xC1, 0x05}));
}

// Length is the position of End of Track, here 672 + 1248 = 1920 ticks or 4 beats, and 0 when
// there is no such event.
TEST(VLMIDIFileTrack, OffersItsMetaEventsLengthAndFirstName) {
    auto track = onlyTrack(kMixed);
    auto metas = track.metaEvents();
    ASSERT_EQ(metas.size(), 3u);
    EXPECT_EQ(metas[0].description(), "Track Name 3 bytes long - One");
    EXPECT_DOUBLE_EQ(*metas[0].positionInBeats, 0);
    EXPECT_EQ(metas[2].type, VLMIDIMetaEventType::endOfTrack);
    EXPECT_DOUBLE_EQ(*metas[2].positionInBeats, 4.0);
    EXPECT_DOUBLE_EQ(track.length(), 4.0);
    EXPECT_EQ(track.name(), "One") << "later names are not consulted";

    auto bare = onlyTrack({0x00, 0x90, 0x3C, 0x64});
    EXPECT_DOUBLE_EQ(bare.length(), 0);
    EXPECT_FALSE(bare.name());
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte, so the name is absent
    // rather than garbled.
    EXPECT_FALSE(onlyTrack({0x00, 0xFF, 0x03, 0x02, 0xC3, 0x28}).name()) << "not UTF-8";
}

TEST(VLMIDIFileTrack, PositionsTicksInTheHeadersBeats) {
    auto track = onlyTrack({0x60, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}, 96);
    EXPECT_DOUBLE_EQ(*track.events().at(0).positionInBeats, 1.0);
    EXPECT_DOUBLE_EQ(track.length(), 1.0);
}

// Only the first track is searched, and only in format 1. The first Set Tempo wins, stored as the
// whole event including its FF 51 03 prefix; the later one for 100 remains just a meta event.
TEST(VLMIDIFileTempoTrack, IsTheFirstTrackOfAFormat1FileWithASetTempo) {
    const Bytes tempo = chunk("MTrk", {0x00, 0xFF, 0x03, 0x01, 'T', 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00,
                                       0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0});
    const Bytes notes = chunk("MTrk", {0x00, 0x90, 0x3C, 0x64});
    auto file = fileOf(joined({header(1, 2, 480), tempo, notes}));
    auto tempoTrack = file.tempoTrack();
    ASSERT_TRUE(tempoTrack);
    EXPECT_EQ(tempoTrack->tempoData, (Bytes{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}));
    EXPECT_FLOAT_EQ(tempoTrack->tempo(), 120);
    EXPECT_EQ(tempoTrack->name(), "T");
    EXPECT_EQ(tempoTrack->metaEvents().size(), 3u);

    EXPECT_FALSE(fileOf(joined({header(0, 1, 480), tempo})).tempoTrack()) << "format 0";
    EXPECT_FALSE(fileOf(joined({header(1, 2, 480), notes, tempo})).tempoTrack()) << "no Set Tempo first";
    EXPECT_FALSE(fileOf(joined({tempo, notes})).tempoTrack()) << "no header";
}

// The last three bytes are read as microseconds per beat and the result is cut, not rounded:
// 60000000 / 700000 = 85.71428 becomes 85.7142, where rounding would give 85.7143. Two bytes 0x07
// 0xA1 make 1953, and no bytes give the default 120.
TEST(VLMIDIFileTempoTrack, CutsItsTempoToFourPlaces) {
    struct Case {
        Bytes tempoData;
        float tempo;
    } cases[] = {
        {{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, 120},
        {{0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}, 100},
        {{0xFF, 0x51, 0x03, 0x0A, 0xAE, 0x60}, 85.7142f},
        {{0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}, 120}, // a zero tempo
        {{0x07, 0xA1}, 30721.9662f},                // fewer than three bytes: all of them
        {{}, 120},
    };
    for (const auto& c : cases) {
        VLMIDIFileTempoTrack track{{}, c.tempoData};
        EXPECT_FLOAT_EQ(track.tempo(), c.tempo) << c.tempoData.size();
    }
}

} // namespace

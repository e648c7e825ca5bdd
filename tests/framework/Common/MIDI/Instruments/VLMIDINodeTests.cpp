/*
 * Drives a VLMIDINode wrapped around a recording node and checks what reaches that node. Notes
 * arrive either as packets sent to the node's MIDI endpoint or as direct calls to its handlers,
 * and both ways end in the wrapped node's list of calls. The tests compare that list as a whole,
 * so a missing, extra or reordered call fails them.
 */
#include "InstrumentTestSupport.hpp"

#include "framework/Common/MIDI/VLMIDINode.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"

namespace {

using MIDINode = miditest::DestinationFixture;
using miditest::RecordingPolyphonicNode;

TEST_F(MIDINode, PublishesADestinationAndStandsForTheWrappedNodesAudio) {
    auto wrapped = std::make_shared<RecordingPolyphonicNode>();
    wrapped->setAvAudioNode(std::make_shared<AVAudioMixerNode>());
    auto node = VLMIDINode::create(wrapped);
    ASSERT_NE(node->midiIn(), 0u);
    EXPECT_EQ(node->name(), "VLMIDINode");
    EXPECT_EQ(miditest::endpointName(node->midiIn()), "Unnamed");
    EXPECT_TRUE(miditest::isListedDestination(node->midiIn()));
    EXPECT_EQ(node->internalNode(), wrapped);
    EXPECT_EQ(node->avAudioNode(), wrapped->avAudioNode());
    EXPECT_EQ(node->avAudioUnit(), nullptr);

    auto named = VLMIDINode::create(std::make_shared<RecordingPolyphonicNode>(), "Keys In");
    EXPECT_EQ(miditest::endpointName(named->midiIn()), "Keys In");
    EXPECT_EQ(named->name(), "VLMIDINode");
}

TEST_F(MIDINode, PlaysAndStopsEveryNoteOfEveryPacket) {
    auto wrapped = std::make_shared<RecordingPolyphonicNode>();
    auto node = VLMIDINode::create(wrapped, "Every note");
    // The low four bits of the status byte give the channel, so 0x92, 60, 100 becomes "play 60 100
    // ch2". The packets that add no call sit among the others to show that they neither stop the
    // parsing nor disturb its order.
    send(node->midiIn(), {
                             {0xF8},                             // a short packet first
                             {0x92, 60, 100, 0x92, 64, 90},      // two notes in one packet
                             {0xF8, 0x82, 60, 127},              // a clock byte before a note-off
                             {0x92, 64, 0},                      // velocity 0 stops
                             {0xB0, 7, 100, 0xC0, 5, 0xE0, 0, 64}, // other messages are ignored
                             {0x91, 67},                         // short: skipped
                         });
    EXPECT_EQ(wrapped->calls(), (std::vector<std::string>{"play 60 100 ch2", "play 64 90 ch2", "stop 60", "stop 64"}));
}

TEST_F(MIDINode, DirectCallsReachTheWrappedNode) {
    auto wrapped = std::make_shared<RecordingPolyphonicNode>();
    auto node = VLMIDINode::create(wrapped, "Direct");
    node->receivedMIDINoteOn(60, 10, 3, 0);
    node->receivedMIDINoteOn(60, 0, 3, 0);
    node->handleMIDI(0x95, 61, 1);
    node->handleMIDI(0x85, 61, 99);
    // 0xF2 is a system status and 0x40 has no status bit, so neither may add a call to the list.
    node->handleMIDI(0xF2, 1, 2);
    node->handleMIDI(0x40, 1, 2);
    EXPECT_EQ(wrapped->calls(), (std::vector<std::string>{"play 60 10 ch3", "stop 60", "play 61 1 ch5", "stop 61"}));
}

} // namespace

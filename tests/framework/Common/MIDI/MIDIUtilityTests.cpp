/*
 * Checks the small value types and conversion helpers of the MIDI code, with no packets or devices
 * involved. Endpoint records are compared, hashed and sent through JSON and back, controller
 * numbers and meta-event types are looked up by byte, and bytes are turned into integers and text.
 * The endpoint tests start from records built by one helper and change a single thing at a time,
 * so a failure points at that change. Lookups and decoders that find nothing give an empty result,
 * which the refusal checks rely on.
 */
#include "framework/Common/MIDI/EndpointInfo.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIMetaEvent.hpp"
#include "framework/Common/MIDI/MIDIHelper.hpp"
#include "framework/Common/MIDI/VLMIDIControl.hpp"
#include "framework/Common/MIDI/VLMIDIMessage.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Only the port can vary, so two calls with the same argument give records that differ in nothing.
// The values 11 and 4097 come back later as the unique id and the endpoint reference.
EndpointInfo sample(std::optional<MIDIPortRef> port = std::nullopt) {
    return EndpointInfo("Keys", "Keys Display", "K-1", "Acme", "", "Bus", 11, 4097, port);
}

TEST(EndpointInfo, ComparesByEverythingButTheEndpointReference) {
    auto a = sample();
    auto b = sample();
    // The reference differs while everything else is the same. Equality ignores it, so the hash
    // must ignore it too, or equal records would land in different buckets of an unordered
    // container.
    b.midiEndpointRef = 9999;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<EndpointInfo>{}(a), std::hash<EndpointInfo>{}(b));
    EXPECT_NE(a, sample(7));
    // Port 0 is a real port and must not be taken for no port.
    EXPECT_NE(sample(0), sample());
    auto renamed = sample();
    renamed.model = "K-2";
    EXPECT_NE(a, renamed);
}

TEST(EndpointInfo, EncodesAndDecodesItsKeys) {
    // The ordered type keeps the keys as they were written; plain nlohmann::json would sort them
    // and hide a change of order. With no port set, the midiPortRef key is left out altogether.
    auto json = nlohmann::ordered_json::parse(sample().toJSON());
    std::vector<std::string> keys;
    for (auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "displayName", "model", "manufacturer", "image", "driverOwner",
                                              "midiUniqueID", "midiEndpointRef"}));
    auto decoded = EndpointInfo::fromJSON(sample().toJSON());
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->midiPortRef);
    EXPECT_EQ(decoded->midiEndpointRef, 4097u);
    auto withPort = EndpointInfo::fromJSON(sample(3).toJSON());
    ASSERT_TRUE(withPort);
    EXPECT_EQ(withPort->midiPortRef, 3u);
}

TEST(EndpointInfo, RefusesRecordsWithMissingOrMistypedKeys) {
    auto full = nlohmann::json::parse(sample().toJSON());
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
    } cases[] = {
        {"no name", [](auto& j) { j.erase("name"); }},
        {"no unique id", [](auto& j) { j.erase("midiUniqueID"); }},
        {"name is a number", [](auto& j) { j["name"] = 5; }},
        {"unique id is text", [](auto& j) { j["midiUniqueID"] = "11"; }},
        {"port is text", [](auto& j) { j["midiPortRef"] = "x"; }},
        {"endpoint is negative", [](auto& j) { j["midiEndpointRef"] = -1; }},
    };
    for (const auto& c : cases) {
        // Each case edits its own copy, so a key erased by one case is back for the next.
        auto json = full;
        c.change(json);
        EXPECT_FALSE(EndpointInfo::fromJSON(json.dump())) << c.name;
    }
    EXPECT_FALSE(EndpointInfo::fromJSON("not json"));
    // This text is valid JSON but an array, so it fails for a different reason than the line
    // before.
    EXPECT_FALSE(EndpointInfo::fromJSON("[1]"));
}

TEST(VLMIDIMessage, EveryMessageTypeGivesItsTextAndBytes) {
    EXPECT_EQ(messageData(VLMIDISystemCommand::clock), Bytes{0xF8});
    EXPECT_EQ(messageDescription(VLMIDISystemCommand::clock), "Timing Clock");
    EXPECT_EQ(messageData(VLMIDIStatus(VLMIDIStatusType::noteOff, 2)), Bytes{0x82});
    EXPECT_EQ(messageDescription(VLMIDIEvent::noteOn(60, 100, 0)), "Note On channel 0 - [144, 60, 100]");
}

TEST(VLMIDIControl, NamesControllerNumbers) {
    EXPECT_EQ(kAllVLMIDIControls.size(), 81u);
    EXPECT_EQ(vlMIDIControlFrom(64), VLMIDIControl::damperOnOff);
    EXPECT_EQ(vlMIDIControlFrom(0), VLMIDIControl::cc0);
    EXPECT_EQ(vlMIDIControlFrom(36), VLMIDIControl::footControlLsb);
    EXPECT_EQ(static_cast<int>(VLMIDIControl::modulationWheel), 1);
    // These are gaps between the named controllers, plus 128 and 255, which lie above the
    // seven-bit range of a controller number.
    for (int n : {35, 41, 46, 63, 68, 69, 84, 90, 102, 119, 128, 255})
        EXPECT_FALSE(vlMIDIControlFrom(static_cast<std::uint8_t>(n))) << n;
    // Trying all 256 byte values ties the lookup to the size of the list: a number added to one
    // and not to the other breaks one of the two counts.
    int named = 0;
    for (int n = 0; n < 256; ++n) named += vlMIDIControlFrom(static_cast<std::uint8_t>(n)) ? 1 : 0;
    EXPECT_EQ(named, 81);
}

TEST(MIDIHelper, ConvertsBytes) {
    EXPECT_EQ(MIDIHelper::convertTo16Bit(0x12, 0x34), 0x1234);
    // The first byte is the most significant: 1 * 256 + 2 = 258.
    EXPECT_EQ(MIDIHelper::convertTo32Bit(0, 0, 1, 2), 258u);
    EXPECT_EQ(MIDIHelper::convertTo32Bit(0xFF, 0, 0, 0), 0xFF000000u);
    // Each byte is written in decimal with nothing in between, so 1 and 23 run together as 123.
    EXPECT_EQ(MIDIHelper::convertToString(Bytes{1, 23}), "123");
    EXPECT_EQ(MIDIHelper::convertToASCII(Bytes{0x48, 0x69}), "Hi");
    EXPECT_EQ(MIDIHelper::convertToASCII(Bytes{0xC3, 0xA9}), "\xC3\xA9");
    // 0xC3 opens a two-byte UTF-8 sequence, so alone it is incomplete, while with 0xA9 after it
    // the text above is accepted.
    EXPECT_FALSE(MIDIHelper::convertToASCII(Bytes{0xC3}));
    EXPECT_FALSE(MIDIHelper::convertToASCII(Bytes{0xFF, 0x41}));
    EXPECT_EQ(hex(255), "0xFF");
    EXPECT_EQ(hex(7), "0x07");
    EXPECT_EQ(highBit(0x9C), 9);
    EXPECT_EQ(lowBit(0x9C), 12);
    EXPECT_EQ(hexDigitString(Bytes{0x07, 0xA1, 0x20}), "07A120");
    EXPECT_EQ(hexDigitString(Bytes{}), "");
}

TEST(MIDIHelper, ReadsHexIntegerValues) {
    // The bytes are read as one big-endian number: 7 * 65536 + 161 * 256 + 32 = 500000. The limit
    // is on the value, not on the number of bytes: eight 0xFF bytes do not fit a signed 64-bit
    // integer, but nine bytes with leading zeros do.
    struct Case {
        Bytes bytes;
        std::optional<std::int64_t> value;
    } cases[] = {
        {{0x07, 0xA1, 0x20}, 500000},
        {{}, std::nullopt},
        {Bytes(8, 0xFF), std::nullopt},
        {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, INT64_MAX},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(hexIntegerValue(c.bytes), c.value) << hexDigitString(c.bytes);
}

TEST(VLMIDIMetaEvent, ReadsMetaEventsAndTheirTypes) {
    auto tempo = VLMIDIMetaEvent::fromData(Bytes{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00});
    ASSERT_TRUE(tempo);
    EXPECT_EQ(tempo->type, VLMIDIMetaEventType::setTempo);
    EXPECT_EQ(tempo->length, 3);
    // Three header bytes and three data bytes are kept; the seventh byte lies past the stated
    // length and is dropped.
    EXPECT_EQ(tempo->data.size(), 6u);
    EXPECT_EQ(tempo->description(), "Set Tempo 3 bytes long ");
    // The three refusals differ: an unknown type, a missing length byte, and a first byte other
    // than 0xFF.
    EXPECT_FALSE(VLMIDIMetaEvent::fromData(Bytes{0xFF, 0x0B, 0x00}));
    EXPECT_FALSE(VLMIDIMetaEvent::fromData(Bytes{0xFF, 0x51}));
    EXPECT_FALSE(VLMIDIMetaEvent::fromData(Bytes{0xF0, 0x51, 0x00}));
    // The length byte promises five bytes but one follows. The event is still made and holds the
    // four bytes that are there.
    auto cut = VLMIDIMetaEvent::fromData(Bytes{0xFF, 0x03, 0x05, 0x41});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->data.size(), 4u);
    int known = 0;
    for (int b = 0; b < 256; ++b) known += vlMIDIMetaEventTypeFrom(static_cast<std::uint8_t>(b)) ? 1 : 0;
    EXPECT_EQ(known, 20);
    EXPECT_EQ(description(VLMIDIMetaEventType::devicePortName), "Device (Port) Name");
}

} // namespace

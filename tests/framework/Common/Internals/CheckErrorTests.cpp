/*
 * Checks that a status code passed to CheckError becomes exactly one log entry with the right
 * text, category and level. Known codes print their constant's name, and others print as a signed
 * decimal number. Each code is logged after the captured log is cleared, and loggedText then cuts
 * the text out of the formatted message for comparison. Success, or logging being switched off,
 * must leave the log empty.
 */
#include "framework/Common/Internals/CheckError.hpp"

#include "SettingsFixture.hpp"

namespace {
class CheckErrorTest : public SettingsFixture {};

// The message part of a VLLog entry: between "CheckError:<line>:" and " (".
std::string loggedText(const OSLogEntry& entry) {
    const std::string prefix = "CheckError.cpp:CheckError:";
    EXPECT_EQ(entry.message.rfind(prefix, 0), 0u) << entry.message;
    // The search starts behind the prefix, so it finds the colon that ends the line number. Later
    // colons stay in the text, which matters for the kMIDINotPermitted message because it contains
    // one itself.
    const auto afterLine = entry.message.find(':', prefix.size());
    // Searching from the end picks the last " (", so an earlier one inside the text would not cut
    // it short.
    const auto suffix = entry.message.rfind(" (");
    // Both separators are left out. With the colon at index 29 and the suffix at 40, the text
    // starts at 30 and is 10 characters long.
    return entry.message.substr(afterLine + 1, suffix - afterLine - 1);
}
} // namespace

TEST_F(CheckErrorTest, NamesEveryKnownCodeInItsCategoryAtErrorLevel) {
    struct Case { OSStatus code; const char* text; const char* category; };
    // The unnamed codes probe the edges of the table. -10845 sits between the general and MIDI
    // groups, -10873, -10872, -10870 and -10869 are gaps inside the general group, and -10880 and
    // -10829 lie just outside the two ends. -10829 directly follows the last MIDI code but still
    // belongs to the general category.
    const Case cases[] = {
        {-10879, "kAudioUnitErr_InvalidProperty", "general"},
        {-10878, "kAudioUnitErr_InvalidParameter", "general"},
        {-10877, "kAudioUnitErr_InvalidElement", "general"},
        {-10876, "kAudioUnitErr_NoConnection", "general"},
        {-10875, "kAudioUnitErr_FailedInitialization", "general"},
        {-10874, "kAudioUnitErr_TooManyFramesToProcess", "general"},
        {-10871, "kAudioUnitErr_InvalidFile", "general"},
        {-10868, "kAudioUnitErr_FormatNotSupported", "general"},
        {-10867, "kAudioUnitErr_Uninitialized", "general"},
        {-10866, "kAudioUnitErr_InvalidScope", "general"},
        {-10865, "kAudioUnitErr_PropertyNotWritable", "general"},
        {-10864, "kAUGraphErr_InvalidAudioUnit", "general"},
        {-10863, "kAUGraphErr_CannotDoInCurrentContext", "general"},
        {-10862, "kAUGraphErr_OutputNodeErr", "general"},
        {-10861, "kAUGraphErr_InvalidConnection", "general"},
        {-10860, "kAUGraphErr_NodeNotFound", "general"},
        {-10859, "kAudioToolboxErr_TrackIndexError", "general"},
        {-10858, "kAudioToolboxErr_TrackNotFound", "general"},
        {-10857, "kAudioToolboxErr_EndOfTrack", "general"},
        {-10856, "kAudioToolboxErr_StartOfTrack", "general"},
        {-10855, "kAudioToolboxErr_IllegalTrackDestination", "general"},
        {-10854, "kAudioToolboxErr_NoSequence", "general"},
        {-10853, "kAudioToolboxErr_InvalidEventType", "general"},
        {-10852, "kAudioToolboxErr_InvalidPlayerState", "general"},
        {-10851, "kAudioUnitErr_InvalidPropertyValue", "general"},
        {-10850, "kAudioUnitErr_PropertyNotInUse", "general"},
        {-10849, "kAudioUnitErr_Initialized", "general"},
        {-10848, "kAudioUnitErr_InvalidOfflineRender", "general"},
        {-10847, "kAudioUnitErr_Unauthorized", "general"},
        {-10846, "kAudioToolboxErr_InvalidSequenceType", "general"},
        {-10844, "kMIDINotPermitted: Have you enabled the audio background mode in your ios app?", "midi"},
        {-10843, "kMIDIIDNotUnique", "midi"},
        {-10842, "kMIDIObjectNotFound", "midi"},
        {-10841, "kMIDIWrongThread", "midi"},
        {-10840, "kMIDISetupFormatErr", "midi"},
        {-10839, "kMIDIServerStartErr", "midi"},
        {-10838, "kMIDIMessageSendErr", "midi"},
        {-10837, "kMIDINoCurrentSetup", "midi"},
        {-10836, "kMIDIWrongPropertyType", "midi"},
        {-10835, "kMIDIUnknownProperty", "midi"},
        {-10834, "kMIDIUnknownEndpoint", "midi"},
        {-10833, "kMIDINoConnection", "midi"},
        {-10832, "kMIDIWrongEndpointType", "midi"},
        {-10831, "kMIDIInvalidPort", "midi"},
        {-10830, "kMIDIInvalidClient", "midi"},
        {-50, "kAudio_ParamError", "general"},
        // Codes without a name: their signed decimal value.
        {-1, "-1", "general"},
        {1, "1", "general"},
        {-10845, "-10845", "general"},
        {-10873, "-10873", "general"},
        {-10872, "-10872", "general"},
        {-10870, "-10870", "general"},
        {-10869, "-10869", "general"},
        {-10880, "-10880", "general"},
        {-10829, "-10829", "general"},
        {1718449215, "1718449215", "general"},
    };
    for (const auto& c : cases) {
        // Without clearing, entries from earlier codes would pile up and the count of one below
        // would fail from the second case on.
        log.clear();
        CheckError(c.code);
        auto entries = log.entries();
        ASSERT_EQ(entries.size(), 1u) << c.code;
        EXPECT_EQ(loggedText(entries[0]), c.text) << c.code;
        EXPECT_EQ(entries[0].category, c.category) << c.code;
        EXPECT_EQ(entries[0].type, OSLogType::error) << c.code;
    }
}

TEST_F(CheckErrorTest, SuccessAndSwitchedOffLoggingWriteNothing) {
    // The other test gets entries without touching the setting, so logging is on at this point and
    // the silence comes from the status alone.
    CheckError(noErr);
    EXPECT_TRUE(log.entries().empty());
    VLSettings::setEnableLogging(false);
    // One named and one unnamed code are tried, so both ways of forming the text are covered by
    // the switch.
    CheckError(-10879);
    CheckError(-1);
    EXPECT_TRUE(log.entries().empty());
}

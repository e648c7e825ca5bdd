/*
 * Turns a failing status into one log entry. `CheckError` first picks the category through
 * `isMIDIStatusCode` and then the text through `statusCodeName`; both consult the same constant
 * table, so a code's name and its category cannot disagree about whether it is known.
 */
#include "framework/Common/Internals/CheckError.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <string>

namespace {

// The text is a view of a string literal, so views handed out by `statusCodeName` stay valid for
// the life of the program.
struct StatusName {
    OSStatus code;
    std::string_view text;
};

// Looked up by equality with the first match winning, so order is free but a repeated code would
// hide its later entry. A MIDI code added outside -10844 to -10830 also needs the range in
// `isMIDIStatusCode` widened.
constexpr StatusName kNames[] = {
    {-10879, "kAudioUnitErr_InvalidProperty"},
    {-10878, "kAudioUnitErr_InvalidParameter"},
    {-10877, "kAudioUnitErr_InvalidElement"},
    {-10876, "kAudioUnitErr_NoConnection"},
    {-10875, "kAudioUnitErr_FailedInitialization"},
    {-10874, "kAudioUnitErr_TooManyFramesToProcess"},
    {-10871, "kAudioUnitErr_InvalidFile"},
    {-10868, "kAudioUnitErr_FormatNotSupported"},
    {-10867, "kAudioUnitErr_Uninitialized"},
    {-10866, "kAudioUnitErr_InvalidScope"},
    {-10865, "kAudioUnitErr_PropertyNotWritable"},
    {-10864, "kAUGraphErr_InvalidAudioUnit"},
    {-10863, "kAUGraphErr_CannotDoInCurrentContext"},
    {-10862, "kAUGraphErr_OutputNodeErr"},
    {-10861, "kAUGraphErr_InvalidConnection"},
    {-10860, "kAUGraphErr_NodeNotFound"},
    {-10859, "kAudioToolboxErr_TrackIndexError"},
    {-10858, "kAudioToolboxErr_TrackNotFound"},
    {-10857, "kAudioToolboxErr_EndOfTrack"},
    {-10856, "kAudioToolboxErr_StartOfTrack"},
    {-10855, "kAudioToolboxErr_IllegalTrackDestination"},
    {-10854, "kAudioToolboxErr_NoSequence"},
    {-10853, "kAudioToolboxErr_InvalidEventType"},
    {-10852, "kAudioToolboxErr_InvalidPlayerState"},
    {-10851, "kAudioUnitErr_InvalidPropertyValue"},
    {-10850, "kAudioUnitErr_PropertyNotInUse"},
    {-10849, "kAudioUnitErr_Initialized"},
    {-10848, "kAudioUnitErr_InvalidOfflineRender"},
    {-10847, "kAudioUnitErr_Unauthorized"},
    {-10846, "kAudioToolboxErr_InvalidSequenceType"},
    {-10844, "kMIDINotPermitted: Have you enabled the audio background mode in your ios app?"},
    {-10843, "kMIDIIDNotUnique"},
    {-10842, "kMIDIObjectNotFound"},
    {-10841, "kMIDIWrongThread"},
    {-10840, "kMIDISetupFormatErr"},
    {-10839, "kMIDIServerStartErr"},
    {-10838, "kMIDIMessageSendErr"},
    {-10837, "kMIDINoCurrentSetup"},
    {-10836, "kMIDIWrongPropertyType"},
    {-10835, "kMIDIUnknownProperty"},
    {-10834, "kMIDIUnknownEndpoint"},
    {-10833, "kMIDINoConnection"},
    {-10832, "kMIDIWrongEndpointType"},
    {-10831, "kMIDIInvalidPort"},
    {-10830, "kMIDIInvalidClient"},
    {-50, "kAudio_ParamError"},
};

} // namespace

std::optional<std::string_view> statusCodeName(OSStatus error) noexcept {
    for (const auto& entry : kNames) {
        if (entry.code == error) return entry.text;
    }
    return std::nullopt;
}

bool isMIDIStatusCode(OSStatus error) noexcept {
    // Both ends count: -10844 and -10830 are MIDI codes, while the neighbouring -10846 is not. The
    // lookup keeps a number inside the range but absent from the table out of the "midi" category.
    return error >= -10844 && error <= -10830 && statusCodeName(error).has_value();
}

void CheckError(OSStatus error) {
    if (error == noErr) return;
    const OSLog& log = isMIDIStatusCode(error) ? VLLogCategory::midi() : VLLogCategory::general();
    // For example, -10842 logs its name under "midi", -50 logs its name under "general", and -1,
    // which has no entry, logs as a number.
    if (auto name = statusCodeName(error)) {
        VLLogTo(log, OSLogType::error, *name);
    } else {
        VLLogTo(log, OSLogType::error, error);
    }
}

/*
 * Gives each receiver operation a body that ignores its message, so a derived receiver works
 * without overriding any of them. The two general notification operations differ: they write a
 * fixed info line to the midi log category and do not look at the notification they are given.
 */
#include "framework/Common/MIDI/VLMIDIListener.hpp"

#include "framework/Common/Internals/VLLog.hpp"

// A note-on of velocity 0 ends here too. It is not turned into a call of `receivedMIDINoteOff`, so
// a receiver that wants every note end must check the velocity in its own override.
void VLMIDIListener::receivedMIDINoteOn(std::uint8_t, std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                                        std::uint64_t) {}
void VLMIDIListener::receivedMIDINoteOff(std::uint8_t, std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                                         std::uint64_t) {}
void VLMIDIListener::receivedMIDIController(std::uint8_t, std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                                            std::uint64_t) {}
void VLMIDIListener::receivedMIDIAftertouch(std::uint8_t, std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                                            std::uint64_t) {}
// The channel-wide form, without a note number. A subclass that declares just one of the two
// aftertouch overloads hides the other from calls made through its own type, unless it adds a
// using-declaration.
void VLMIDIListener::receivedMIDIAftertouch(std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>, std::uint64_t) {}
void VLMIDIListener::receivedMIDIPitchWheel(std::uint16_t, std::uint8_t, std::optional<MIDIUniqueID>, std::uint64_t) {}
void VLMIDIListener::receivedMIDIProgramChange(std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                                               std::uint64_t) {}
void VLMIDIListener::receivedMIDISystemCommand(std::span<const std::uint8_t>, std::optional<MIDIUniqueID>,
                                               std::uint64_t) {}
void VLMIDIListener::receivedMIDISetupChange() {}

void VLMIDIListener::receivedMIDIPropertyChange(const MIDIObjectPropertyChangeNotification&) {
    VLLogTo(VLLogCategory::midi(), OSLogType::info, "MIDI Property Has Changed.");
}

void VLMIDIListener::receivedMIDINotification(const MIDINotification&) {
    VLLogTo(VLLogCategory::midi(), OSLogType::info, "MIDI Notification received.");
}

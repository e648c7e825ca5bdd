/*
 * Turns note, controller, aftertouch and pitch-wheel events back into a status byte and two data
 * bytes and hands them to one replaceable callback. Each handler adds the channel to its status
 * base and goes through send, which calls the callback synchronously on the caller's thread. The
 * callback sits in an atomic shared pointer, so it can be replaced while events arrive. The input
 * ID and time offset are not passed on.
 */
#include "framework/Common/MIDI/VLMIDICallbackInstrument.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"

std::shared_ptr<VLMIDICallbackInstrument> VLMIDICallbackInstrument::create(std::optional<std::string> midiInputName,
                                                                           Callback callback) {
    // The constructor is followed by steps that need a finished object: the private destination is
    // opened first, then the callback is set, so an event arriving between the two finds no
    // callback and is dropped.
    std::shared_ptr<VLMIDICallbackInstrument> instrument(new VLMIDICallbackInstrument(std::move(midiInputName)));
    instrument->openPrivateDestination();
    instrument->setCallback(std::move(callback));
    auto mixer = std::make_shared<AVAudioMixerNode>();
    instrument->setAvAudioNode(mixer);
    if (VLSettings::audioInputEnabled()) (void)VLManager::engine()->inputNode();
    VLManager::engine()->attach(mixer);
    return instrument;
}

VLMIDICallbackInstrument::VLMIDICallbackInstrument(std::optional<std::string> midiInputName)
    : VLMIDIInstrument(std::move(midiInputName)) {}

VLMIDICallbackInstrument::Callback VLMIDICallbackInstrument::callback() const {
    auto current = callback_.load();
    return current ? *current : Callback{};
}

void VLMIDICallbackInstrument::setCallback(Callback callback) {
    // An empty function is stored as null, so the single null test in send is enough; calling an
    // empty std::function would throw.
    callback_.store(callback ? std::make_shared<const Callback>(std::move(callback)) : nullptr);
}

void VLMIDICallbackInstrument::send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) const {
    // The local shared_ptr keeps the function alive until the call returns, even if setCallback
    // replaces it meanwhile.
    if (auto current = callback_.load()) (*current)(status, data1, data2);
}

void VLMIDICallbackInstrument::start(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                     std::uint64_t) {
    // The channel must be 0 to 15: channel 2 gives 0x92, while 16 would carry into the next
    // status, 0xA0.
    send(static_cast<std::uint8_t>(0x90 + channel), noteNumber, velocity);
}

void VLMIDICallbackInstrument::stop(std::uint8_t noteNumber, std::uint8_t channel, std::uint64_t) {
    send(static_cast<std::uint8_t>(0x80 + channel), noteNumber, 0);
}

void VLMIDICallbackInstrument::receivedMIDIController(std::uint8_t controller, std::uint8_t value,
                                                      std::uint8_t channel, std::optional<MIDIUniqueID>,
                                                      std::uint64_t) {
    send(static_cast<std::uint8_t>(0xB0 + channel), controller, value);
}

void VLMIDICallbackInstrument::receivedMIDIAftertouch(std::uint8_t noteNumber, std::uint8_t pressure,
                                                      std::uint8_t channel, std::optional<MIDIUniqueID>,
                                                      std::uint64_t) {
    send(static_cast<std::uint8_t>(0xA0 + channel), noteNumber, pressure);
}

void VLMIDICallbackInstrument::receivedMIDIAftertouch(std::uint8_t pressure, std::uint8_t channel,
                                                      std::optional<MIDIUniqueID>, std::uint64_t) {
    // Channel pressure has a single data byte, so the third argument is filled with 0.
    send(static_cast<std::uint8_t>(0xD0 + channel), pressure, 0);
}

void VLMIDICallbackInstrument::receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel,
                                                      std::optional<MIDIUniqueID>, std::uint64_t) {
    // Splits the 14-bit value into seven-bit halves, low half first: 8192 gives 0 and 64. Bits
    // above the fourteenth are dropped.
    send(static_cast<std::uint8_t>(0xE0 + channel), static_cast<std::uint8_t>(pitchWheelValue & 0x7F),
         static_cast<std::uint8_t>((pitchWheelValue >> 7) & 0x7F));
}

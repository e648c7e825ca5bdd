/*
 * Decodes a meta event into its type, stated length and raw bytes, and offers the payload as text
 * for names and descriptions.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIMetaEvent.hpp"

#include "framework/Common/MIDI/MIDIFile/VLMIDIVariableLengthQuantity.hpp"
#include "framework/Common/MIDI/MIDIHelper.hpp"

std::optional<VLMIDIMetaEvent> VLMIDIMetaEvent::fromData(std::span<const std::uint8_t> bytes) {
    // The shortest event is 0xFF, a type and one length byte, as in FF 2F 00.
    if (bytes.size() < 3 || bytes[0] != 0xFF) return std::nullopt;
    auto type = vlMIDIMetaEventTypeFrom(bytes[1]);
    if (!type) return std::nullopt;
    auto quantity = VLMIDIVariableLengthQuantity::read(bytes.subspan(2));
    VLMIDIMetaEvent event;
    event.type = *type;
    event.length = static_cast<std::int64_t>(quantity.value);
    const std::size_t wanted = 2 + quantity.byteCount + quantity.value;
    // An event cut off by the end of the input keeps the bytes there are, while the length stays
    // as stated.
    const std::size_t taken = wanted < bytes.size() ? wanted : bytes.size();
    event.data.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    return event;
}

std::optional<std::string> VLMIDIMetaEvent::name() const {
    // The size of the length field is not stored, so the payload is counted back from the end: in
    // a complete FF 03 05 event of eight bytes it is the last five.
    const std::size_t count = static_cast<std::size_t>(length) < data.size() ? static_cast<std::size_t>(length)
                                                                             : data.size();
    return MIDIHelper::convertToASCII(std::vector<std::uint8_t>(data.end() - static_cast<std::ptrdiff_t>(count), data.end()));
}

std::string VLMIDIMetaEvent::description() const {
    // The leading colons reach the free function for the type; the member of the same name would
    // hide it.
    std::string text = ::description(type) + " " + std::to_string(length) + " bytes long ";
    switch (type) {
    case VLMIDIMetaEventType::trackName:
    case VLMIDIMetaEventType::instrumentName:
    case VLMIDIMetaEventType::programName:
    case VLMIDIMetaEventType::devicePortName:
    case VLMIDIMetaEventType::metaEvent10:
    case VLMIDIMetaEventType::metaEvent12:
        // Text that cannot be converted is left out, and the type and length still appear.
        if (auto payload = name()) text += "- " + *payload;
        break;
    default: break;
    }
    return text;
}

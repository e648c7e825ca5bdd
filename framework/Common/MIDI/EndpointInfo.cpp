/*
 * Fills an endpoint record from the MIDI system, hashes it, and converts it to and from JSON. A
 * record comes either from a live endpoint, through the property readers, or from JSON text, where
 * each value is checked for presence, type and range before it is stored. Hashing runs the fields
 * through a small byte hasher in a fixed order, and equality of records rests on that result. The
 * conversions share no state and report bad JSON as an error value, not an exception.
 */
#include "framework/Common/MIDI/EndpointInfo.hpp"

#include "framework/Common/MIDI/MIDIEndpointProperties.hpp"

#include <nlohmann/json.hpp>

namespace {

// FNV-1a over the fed values; strings are fed with their length first.
class Hasher {
public:
    // Each byte is mixed in before the multiplication, and the product wraps modulo 2 to the 64.
    // The hash depends on the order of the feeds.
    void feed(const void* bytes, std::size_t count) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < count; ++i) {
            hash_ ^= p[i];
            hash_ *= 1099511628211ull;
        }
    }
    // The length keeps neighbouring strings apart: without it "ab", "c" and "a", "bc" would feed
    // the same bytes.
    void feed(const std::string& text) {
        const std::uint64_t size = text.size();
        feed(&size, sizeof(size));
        feed(text.data(), text.size());
    }
    // Feeds the object's raw bytes, so it suits plain integers; a type with padding or pointers
    // could hash differently for equal values.
    template <class T>
    void feedValue(T value) { feed(&value, sizeof(value)); }
    std::size_t value() const { return static_cast<std::size_t>(hash_); }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

constexpr const char* kDecodingDomain = "NSCocoaErrorDomain";
// fromJSON() uses this code for an absent key, and the next one for malformed text, a wrong type
// or a number out of range.
constexpr std::int64_t kValueNotFound = 4865;
constexpr std::int64_t kReadCorrupt = 4864;

} // namespace

EndpointInfo::EndpointInfo(std::string name, std::string displayName, std::string model, std::string manufacturer,
                           std::string image, std::string driverOwner, MIDIUniqueID midiUniqueID,
                           MIDIEndpointRef midiEndpointRef, std::optional<MIDIPortRef> midiPortRef)
    : name(std::move(name)), displayName(std::move(displayName)), model(std::move(model)),
      manufacturer(std::move(manufacturer)), image(std::move(image)), driverOwner(std::move(driverOwner)),
      midiUniqueID(midiUniqueID), midiEndpointRef(midiEndpointRef), midiPortRef(midiPortRef) {}

// Takes a snapshot: later changes to the endpoint's properties do not reach the record. The port
// reference is left empty.
EndpointInfo EndpointInfo::fromEndpoint(MIDIEndpointRef endpoint) {
    return EndpointInfo(endpointStringProperty(endpoint, kMIDIPropertyName),
                        endpointStringProperty(endpoint, kMIDIPropertyDisplayName),
                        endpointStringProperty(endpoint, kMIDIPropertyModel),
                        endpointStringProperty(endpoint, kMIDIPropertyManufacturer),
                        endpointStringProperty(endpoint, kMIDIPropertyImage),
                        endpointStringProperty(endpoint, kMIDIPropertyDriverOwner), endpointUniqueID(endpoint),
                        endpoint, std::nullopt);
}

// The equality operator compares these values, so adding or removing a field here also changes
// which records count as equal.
std::size_t EndpointInfo::hashValue() const {
    Hasher hasher;
    for (const std::string* text : {&name, &displayName, &model, &manufacturer, &image, &driverOwner})
        hasher.feed(*text);
    hasher.feedValue(midiUniqueID);
    // The leading 1 or 0 keeps a record without a port distinct from one whose port reference is
    // 0.
    if (midiPortRef) {
        hasher.feedValue(std::uint8_t{1});
        hasher.feedValue(*midiPortRef);
    } else {
        hasher.feedValue(std::uint8_t{0});
    }
    return hasher.value();
}

std::string EndpointInfo::toJSON() const {
    // The ordered variant writes the keys in the order they are set here, where the plain json
    // type would sort them.
    nlohmann::ordered_json json;
    json["name"] = name;
    json["displayName"] = displayName;
    json["model"] = model;
    json["manufacturer"] = manufacturer;
    json["image"] = image;
    json["driverOwner"] = driverOwner;
    json["midiUniqueID"] = midiUniqueID;
    json["midiEndpointRef"] = midiEndpointRef;
    if (midiPortRef) json["midiPortRef"] = *midiPortRef;
    // The strings must be valid UTF-8, as dump() throws on other bytes.
    return json.dump();
}

std::expected<EndpointInfo, Error> EndpointInfo::fromJSON(const std::string& text) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // tested next.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::unexpected(Error::withDescription(kDecodingDomain, kReadCorrupt,
                                                      "The data couldn't be read because it isn't in the correct format."));
    auto missing = [](const char* key) {
        return Error::withDescription(kDecodingDomain, kValueNotFound,
                                      std::string("No value associated with key \"") + key + "\".");
    };
    auto mistyped = [](const char* key) {
        return Error::withDescription(kDecodingDomain, kReadCorrupt,
                                      std::string("The value for key \"") + key + "\" has the wrong type.");
    };
    // Filled field by field but returned only at the end, so a failure never hands out a half-read
    // record.
    EndpointInfo info;
    std::pair<const char*, std::string*> strings[] = {
        {"name", &info.name},         {"displayName", &info.displayName},   {"model", &info.model},
        {"manufacturer", &info.manufacturer}, {"image", &info.image}, {"driverOwner", &info.driverOwner}};
    // The table order decides which key is reported when several are wrong, since the first
    // failure returns.
    for (auto& [key, field] : strings) {
        auto it = json.find(key);
        if (it == json.end()) return std::unexpected(missing(key));
        if (!it->is_string()) return std::unexpected(mistyped(key));
        *field = it->get<std::string>();
    }
    auto readInteger = [&](const char* key, std::int64_t low, std::int64_t high,
                           std::int64_t& out) -> std::optional<Error> {
        auto it = json.find(key);
        if (it == json.end()) return missing(key);
        // A number written with a fraction, such as 1.0, is stored as floating point and is
        // refused.
        if (!it->is_number_integer()) return mistyped(key);
        // The parser keeps non-negative integers as unsigned. Capping at INT64_MAX stops a huge
        // value from turning negative in the cast; it then fails the range test below.
        auto value = it->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT64_MAX))
                                              : it->get<std::int64_t>();
        if (value < low || value > high) return mistyped(key);
        out = value;
        return std::nullopt;
    };
    std::int64_t value = 0;
    // The limits passed here and below make the narrowing casts lossless: 4294967296 is refused
    // for a reference, where a bare cast would give 0.
    if (auto error = readInteger("midiUniqueID", INT32_MIN, INT32_MAX, value)) return std::unexpected(*error);
    info.midiUniqueID = static_cast<MIDIUniqueID>(value);
    if (auto error = readInteger("midiEndpointRef", 0, UINT32_MAX, value)) return std::unexpected(*error);
    info.midiEndpointRef = static_cast<MIDIEndpointRef>(value);
    // An explicit null counts as an absent port. Testing contains() first also keeps operator[]
    // from inserting the key.
    if (json.contains("midiPortRef") && !json["midiPortRef"].is_null()) {
        if (auto error = readInteger("midiPortRef", 0, UINT32_MAX, value)) return std::unexpected(*error);
        info.midiPortRef = static_cast<MIDIPortRef>(value);
    }
    return info;
}

/*
 * Defines the plain values in which an audio session's configuration and route are expressed.
 * Categories, modes and port types are text constants, option sets wrap an integer whose bits can
 * be combined, and a route holds ports which in turn hold data sources. Everything is owned by
 * value, so copying a route copies the whole tree and later changes to the copy leave the source
 * alone. The structs compare member by member, which makes a difference in any nested field a
 * difference of the whole.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Small value types of the audio session: categories, modes, category options,
// activation options, port types, ports, data sources and routes.

using AVAudioSessionCategory = std::string;
// Categories, modes and port types are aliases of one string type, so the compiler accepts a mode
// where a category is expected; argument order has to be checked by eye.
inline const AVAudioSessionCategory AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline const AVAudioSessionCategory AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline const AVAudioSessionCategory AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline const AVAudioSessionCategory AVAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline const AVAudioSessionCategory AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
inline const AVAudioSessionCategory AVAudioSessionCategoryMultiRoute = "AVAudioSessionCategoryMultiRoute";

using AVAudioSessionMode = std::string;
inline const AVAudioSessionMode AVAudioSessionModeDefault = "AVAudioSessionModeDefault";
inline const AVAudioSessionMode AVAudioSessionModeMeasurement = "AVAudioSessionModeMeasurement";

using AVAudioSessionPort = std::string;
// The stored text is not the constant's name: AVAudioSessionPortBuiltInMic holds
// "MicrophoneBuiltIn". Changing a value changes what port comparisons and descriptions see.
inline const AVAudioSessionPort AVAudioSessionPortLineIn = "LineIn";
inline const AVAudioSessionPort AVAudioSessionPortBuiltInMic = "MicrophoneBuiltIn";
inline const AVAudioSessionPort AVAudioSessionPortHeadsetMic = "MicrophoneWired";
inline const AVAudioSessionPort AVAudioSessionPortLineOut = "LineOut";
inline const AVAudioSessionPort AVAudioSessionPortHeadphones = "Headphones";
inline const AVAudioSessionPort AVAudioSessionPortBluetoothA2DP = "BluetoothA2DPOutput";
inline const AVAudioSessionPort AVAudioSessionPortBuiltInReceiver = "Receiver";
inline const AVAudioSessionPort AVAudioSessionPortBuiltInSpeaker = "Speaker";
inline const AVAudioSessionPort AVAudioSessionPortBluetoothHFP = "BluetoothHFP";
inline const AVAudioSessionPort AVAudioSessionPortUSBAudio = "USBAudio";
inline const AVAudioSessionPort AVAudioSessionPortBluetoothLE = "BluetoothLE";

// The option set of a session category (raw bit values as the platform defines them).
struct AVAudioSessionCategoryOptions {
    // Any bit pattern is accepted; bits without a constant below are kept, printed and compared
    // like the others.
    std::uint64_t rawValue = 0;

    static constexpr std::uint64_t kMixWithOthers = 0x1;
    static constexpr std::uint64_t kDuckOthers = 0x2;
    static constexpr std::uint64_t kAllowBluetooth = 0x4;
    static constexpr std::uint64_t kDefaultToSpeaker = 0x8;
    // Two bits, 0x10 and 0x1, so a set holding this value also contains kMixWithOthers. The
    // reverse does not hold.
    static constexpr std::uint64_t kInterruptSpokenAudioAndMixWithOthers = 0x11;
    static constexpr std::uint64_t kAllowBluetoothA2DP = 0x20;
    static constexpr std::uint64_t kAllowAirPlay = 0x40;

    // These factories rely on the struct being an aggregate, where the braces fill rawValue.
    // Joined with |, mixWithOthers, allowBluetooth and allowBluetoothA2DP give 0x1 + 0x4 + 0x20 =
    // 0x25, which is 37.
    static constexpr AVAudioSessionCategoryOptions mixWithOthers() { return {kMixWithOthers}; }
    static constexpr AVAudioSessionCategoryOptions duckOthers() { return {kDuckOthers}; }
    static constexpr AVAudioSessionCategoryOptions allowBluetooth() { return {kAllowBluetooth}; }
    static constexpr AVAudioSessionCategoryOptions defaultToSpeaker() { return {kDefaultToSpeaker}; }
    static constexpr AVAudioSessionCategoryOptions allowBluetoothA2DP() { return {kAllowBluetoothA2DP}; }
    static constexpr AVAudioSessionCategoryOptions allowAirPlay() { return {kAllowAirPlay}; }

    // True when no bit is set.
    constexpr bool isEmpty() const noexcept { return rawValue == 0; }
    constexpr bool isNotEmpty() const noexcept { return rawValue != 0; }
    // True when every bit of `other` is set here.
    constexpr bool contains(AVAudioSessionCategoryOptions other) const noexcept {
        // Comparing with the other mask instead of with zero matters for values of several bits:
        // 0x1 & 0x11 is 0x1, not 0x11, so mixing alone does not count as the interrupting option.
        // An empty `other` is contained in every set.
        return (rawValue & other.rawValue) == other.rawValue;
    }
    // Only adds bits; inserting one that is already set changes nothing.
    constexpr void insert(AVAudioSessionCategoryOptions other) noexcept { rawValue |= other.rawValue; }

    friend constexpr AVAudioSessionCategoryOptions operator|(AVAudioSessionCategoryOptions a,
                                                             AVAudioSessionCategoryOptions b) {
        return {a.rawValue | b.rawValue};
    }
    friend constexpr AVAudioSessionCategoryOptions operator&(AVAudioSessionCategoryOptions a,
                                                             AVAudioSessionCategoryOptions b) {
        // Keeps the shared bits. Testing the result with isNotEmpty asks for any overlap, whereas
        // contains asks for all bits.
        return {a.rawValue & b.rawValue};
    }
    constexpr bool operator==(const AVAudioSessionCategoryOptions&) const = default;

    // "AVAudioSessionCategoryOptions(rawValue: 37)".
    std::string description() const {
        // Prints the raw value in decimal, so 0x25 appears as 37.
        return "AVAudioSessionCategoryOptions(rawValue: " + std::to_string(rawValue) + ")";
    }
};

// Options of session activation.
struct AVAudioSessionSetActiveOptions {
    std::uint64_t rawValue = 0;
    // There is no factory for this bit; callers brace-initialise the struct with it, and empty
    // braces mean no options.
    static constexpr std::uint64_t kNotifyOthersOnDeactivation = 0x1;
    constexpr bool operator==(const AVAudioSessionSetActiveOptions&) const = default;
};

// One data source of a port (for example one of several built-in microphones).
struct AVAudioSessionDataSourceDescription {
    // Zero is only the default and does not mark the source as unset; absence is expressed by an
    // optional around the struct.
    std::uint64_t dataSourceID = 0;
    std::string dataSourceName;
    bool operator==(const AVAudioSessionDataSourceDescription&) const = default;
};

// One input or output port of the session's route.
struct AVAudioSessionPortDescription {
    AVAudioSessionPort portType;
    std::string portName;
    // The session matches a preferred input by this value. Whole-struct equality is stricter,
    // since the same port compares unequal once its selected data source changes.
    std::string UID;
    // Absent when the port does not report data sources.
    std::optional<std::vector<AVAudioSessionDataSourceDescription>> dataSources;
    // A separate copy, not a reference into dataSources, so code that replaces the list has to
    // update this field itself.
    std::optional<AVAudioSessionDataSourceDescription> selectedDataSource;
    // Ports count as stereo unless the creator sets another number.
    std::uint32_t channelCount = 2;
    bool operator==(const AVAudioSessionPortDescription&) const = default;

    // "<AVAudioSessionPortDescription: type = ...; name = ...; UID = ...>".
    std::string description() const {
        // Leaves out data sources and channel count, so two unequal ports can print the same text.
        return "<AVAudioSessionPortDescription: type = " + portType + "; name = " + portName + "; UID = " + UID + ">";
    }
};

// The session's current inputs and outputs.
struct AVAudioSessionRouteDescription {
    // Vector equality respects order: the same ports listed in another order make a different
    // route.
    std::vector<AVAudioSessionPortDescription> inputs;
    std::vector<AVAudioSessionPortDescription> outputs;
    bool operator==(const AVAudioSessionRouteDescription&) const = default;
};

// Why the route changed (user-info value of the route-change notification).
enum class AVAudioSessionRouteChangeReason : std::uint64_t {
    // Numbers are spelled out because the sequence has a gap after 4; dropping the initialisers
    // would shift the later reasons.
    unknown = 0,
    newDeviceAvailable = 1,
    oldDeviceUnavailable = 2,
    categoryChange = 3,
    override_ = 4,
    wakeFromSleep = 6,
    noSuitableRouteForCategory = 7,
    routeConfigurationChange = 8,
};

#pragma once

#include "platform/audiounit/AudioComponentDescription.hpp"

#include <string>

// Type names of installed components.
inline constexpr const char* AVAudioUnitTypeMusicDevice = "Music Device";
inline constexpr const char* AVAudioUnitTypeMIDIProcessor = "MIDI Processor";
inline constexpr const char* AVAudioUnitTypeEffect = "Effect";
inline constexpr const char* AVAudioUnitTypeMusicEffect = "Music Effect";

// Component flag of units that load into the host's process.
inline constexpr std::uint32_t kAudioComponentFlag_CanLoadInProcess = 0x10;

// One unit installed on the machine, as the component manager lists it: an LV2 plug-in
// with its name, the kind of unit it is and the description it is instantiated by.
// A plain value; any thread.
struct AVAudioUnitComponent {
    std::string name;
    std::string typeName;         // one of the type names above
    std::string manufacturerName; // the plug-in's author, when it names one
    std::string className;        // the plug-in's own class label, such as "Delay Plugin"
    std::string identifier;       // the plug-in's URI
    AudioComponentDescription audioComponentDescription;
    bool hasMIDIInput = false;
    bool hasMIDIOutput = false;
    std::uint32_t audioInputs = 0;
    std::uint32_t audioOutputs = 0;

    // "<name> (<typeName>, <identifier>)".
    std::string description() const { return name + " (" + typeName + ", " + identifier + ")"; }

    bool operator==(const AVAudioUnitComponent&) const = default;
};

#pragma once

#include "tools/sound_bundle/SampleFiles.hpp"
#include "tools/sound_bundle/Voices.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace soundbundle {

// One velocity layer of an instrument: its range and how its notes are rendered.
struct VelocityLayer {
    int lowVelocity = 0;
    int highVelocity = 127;
    double level = 1.0;
    double brightness = 1.0;
    std::string suffix;  // added to the sample names of the layer; empty for a single layer
};

// One sound of the bundle and how its samples are made and stored.
struct InstrumentDesign {
    std::int64_t id = 0;
    std::string name;
    std::string category;            // "Sub" puts the instrument in "Sounds/Sub"
    Voice voice = Voice::warmKeys;
    int channels = 1;
    int sampleRate = 44100;
    SampleFormat format = SampleFormat::wav16;
    std::vector<int> rootKeys;        // ascending; their zones cover notes 0 to 127
    std::vector<VelocityLayer> layers;
    std::string filePrefix;           // start of every sample file name
    std::string sampleFolder;         // folder of the samples beside the SFZ file
    bool backslashPaths = false;      // the SFZ file separates folders with "\"
    int siblingRootKey = -1;          // this root's ".wav" sample also gets a ".wv" twin
};

// The key zone of one root: from the note after the midpoint to the previous root up to the
// midpoint to the next; the first zone starts at 0, the last ends at 127.
struct KeyZone {
    int rootKey;
    int lowKey;
    int highKey;
};
std::vector<KeyZone> keyZones(const std::vector<int>& rootKeys);

// The instruments of the bundle, the default layer sounds 206 and 74 first.
const std::vector<InstrumentDesign>& instrumentDesigns();

}  // namespace soundbundle

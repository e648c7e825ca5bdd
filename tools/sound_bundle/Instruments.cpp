/*
 * Holds the fixed table of instruments and splits the keyboard among the roots of each. The bundle
 * writer walks the table and asks keyZones for the zones of a design's roots.
 */
#include "tools/sound_bundle/Instruments.hpp"

namespace soundbundle {

std::vector<KeyZone> keyZones(const std::vector<int>& rootKeys) {
    std::vector<KeyZone> zones;
    for (std::size_t i = 0; i < rootKeys.size(); ++i) {
        // Roots 36, 52 and 67 give 0 to 44, 45 to 59 and 60 to 127: integer division rounds the
        // midpoint 59.5 down, and the next zone starts one above. Roots must ascend; a single root
        // gets the whole range, an empty list no zones.
        const int low = i == 0 ? 0 : (rootKeys[i - 1] + rootKeys[i]) / 2 + 1;
        const int high = i + 1 == rootKeys.size() ? 127 : (rootKeys[i] + rootKeys[i + 1]) / 2;
        zones.push_back({rootKeys[i], low, high});
    }
    return zones;
}

const std::vector<InstrumentDesign>& instrumentDesigns() {
    // Built on the first call and kept until the program ends, so references and pointers into the
    // table stay valid.
    static const std::vector<InstrumentDesign> designs = [] {
        // The two ranges meet at 79 and 80 without gap or overlap, so one velocity selects one
        // layer.
        const std::vector<VelocityLayer> twoLayers = {{0, 79, 0.55, 0.35, "soft"}, {80, 127, 1.0, 1.0, "hard"}};
        const std::vector<VelocityLayer> oneLayer = {{0, 127, 1.0, 0.8, ""}};
        std::vector<InstrumentDesign> d;
        d.push_back({206, "Warm Keys", "Keys", Voice::warmKeys, 2, 44100, SampleFormat::wav16,
                     {36, 52, 67, 82, 96}, twoLayers, "warm_keys", "samples", false, -1});
        d.push_back({74, "Glass Bell", "Bells", Voice::glassBell, 1, 48000, SampleFormat::wav16,
                     {48, 62, 76, 90, 102}, twoLayers, "glass_bell", "samples", false, -1});
        d.push_back({12, "Nylon Pluck", "Plucked", Voice::nylonPluck, 1, 44100, SampleFormat::wavPack16,
                     {28, 40, 52, 64, 76, 88}, oneLayer, "nylon_pluck", "samples", false, -1});
        d.push_back({131, "Bowed Ensemble", "Strings", Voice::bowedEnsemble, 2, 48000, SampleFormat::wavPack24,
                     {36, 48, 60, 72, 84}, oneLayer, "bowed_ensemble", "samples", false, -1});
        // The sibling root 60 has to be among the roots listed here to have an effect.
        d.push_back({158, "Soft Organ", "Organ", Voice::softOrgan, 1, 48000, SampleFormat::wav24,
                     {36, 48, 60, 72, 84}, oneLayer, "soft_organ", "Organ Samples", true, 60});
        d.push_back({300, "Deep Sub", "Sub", Voice::deepSub, 1, 44100, SampleFormat::wav16,
                     {24, 36, 48}, oneLayer, "deep_sub", "samples", false, -1});
        return d;
    }();
    return designs;
}

}  // namespace soundbundle

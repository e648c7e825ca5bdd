#pragma once

// The names the plug-in's LV2 bundle and its wrapper share: the plug-in's URI, its state
// properties, the bundle's files and the ports that follow the parameter ports.
namespace lv2identity {

inline constexpr const char* kPluginURI = "urn:primara:pixtorn";
inline constexpr const char* kPluginName = "Primara Pixtorn";
// The full state as one JSON text.
inline constexpr const char* kFullStateURI = "urn:primara:pixtorn#fullState";
// A factory preset's name; restoring it loads that preset.
inline constexpr const char* kPresetNameURI = "urn:primara:pixtorn#presetName";
inline constexpr const char* kPresetURIPrefix = "urn:primara:pixtorn:preset:";

inline constexpr const char* kBundleName = "Pixtorn.lv2";
inline constexpr const char* kBinaryName = "pixtorn.so";
inline constexpr const char* kPluginFileName = "pixtorn.ttl";

// The ports after the 108 parameter ports, by their offset from the last parameter port.
inline constexpr const char* kEventsSymbol = "events";
inline constexpr const char* kLeftOutputSymbol = "out_left";
inline constexpr const char* kRightOutputSymbol = "out_right";

} // namespace lv2identity

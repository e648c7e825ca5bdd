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

// The editor: an X11 UI in its own object below the bundle, which reaches the instance's
// editor through the private interface the plug-in gives under `kEditorAccessURI`.
inline constexpr const char* kEditorURI = "urn:primara:pixtorn#editor";
inline constexpr const char* kEditorName = "Primara Pixtorn editor";
inline constexpr const char* kEditorBinaryPath = "ui/pixtorn_ui.so";
inline constexpr const char* kEditorAccessURI = "urn:primara:pixtorn#editorAccess";
// The editor window's design size in pixels and its class.
inline constexpr unsigned kEditorWidth = 1024;
inline constexpr unsigned kEditorHeight = 768;
inline constexpr const char* kEditorWindowClass = "Kestro_AU";

// The ports after the 108 parameter ports, by their offset from the last parameter port.
inline constexpr const char* kEventsSymbol = "events";
inline constexpr const char* kLeftOutputSymbol = "out_left";
inline constexpr const char* kRightOutputSymbol = "out_right";
// The frames every sound leaves the plug-in after its event, which hosts compensate.
inline constexpr const char* kLatencySymbol = "latency";

} // namespace lv2identity

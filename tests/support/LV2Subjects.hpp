#pragma once

#include "platform/audiotoolbox/AVAudioUnitComponentManager.hpp"

#include <memory>
#include <optional>
#include <string>

class AVAudioUnit;

// The installed LV2 plug-ins the hosting tests load, found by URI in Debian's LV2 directory.
namespace testkit {

inline constexpr const char* kLV2AmpURI = "http://lv2plug.in/plugins/eg-amp";
inline constexpr const char* kLV2FifthsURI = "http://lv2plug.in/plugins/eg-fifths";
inline constexpr const char* kLV2SamplerURI = "http://lv2plug.in/plugins/eg-sampler";
inline constexpr const char* kLV2EPianoURI = "http://drobilla.net/plugins/mda/EPiano";
inline constexpr const char* kLV2DelayURI = "http://drobilla.net/plugins/mda/Delay";

// Debian's LV2 directory.
std::string debianLV2Directory();

// The folder of the test bundle of plug-ins that crash their host ("crashing.lv2", built from
// tests/fixtures/lv2crash): "tests/lv2-fixtures" in $VELORA_BINARY_DIR, else in the working
// folder. Its plug-ins, by URI and name: one raising SIGSEGV when activated, one aborting
// while instantiated, one raising SIGSEGV in its first run, and one copying input to output.
std::string crashingLV2Directory();
inline constexpr const char* kCrashOnActivationURI = "urn:velora-test:crash-activation";
inline constexpr const char* kCrashOnInstantiationURI = "urn:velora-test:crash-instantiation";
inline constexpr const char* kCrashOnRunURI = "urn:velora-test:crash-run";
inline constexpr const char* kSteadyURI = "urn:velora-test:steady";

// Points LV2_PATH at Debian's LV2 directory (before the first scan) and returns the shared
// component manager. Control thread.
AVAudioUnitComponentManager& installedComponents();

// The listed component of a plug-in URI.
std::optional<AVAudioUnitComponent> installedComponent(const std::string& uri);

// Instantiates a listed component through `AVAudioUnit::instantiate` and waits for the unit.
std::shared_ptr<AVAudioUnit> instantiateInstalled(const std::string& uri);

} // namespace testkit

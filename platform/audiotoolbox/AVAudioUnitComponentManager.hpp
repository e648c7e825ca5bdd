#pragma once

#include "platform/audiotoolbox/AVAudioUnitComponent.hpp"
#include "platform/audiotoolbox/LV2World.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Posted on the default notification centre when a rescan finds another set of units.
inline constexpr const char* kAudioComponentRegistrationsChangedNotification =
    "AudioComponentRegistrationsChangedNotification";
// Posted when a hosted unit's process fails; installed units load in process, so it is never posted.
inline constexpr const char* kAudioComponentInstanceInvalidationNotification =
    "AudioComponentInstanceInvalidationNotification";

// The machine's installed units: the LV2 plug-ins lilv finds in the standard locations or
// the directories of `LV2_PATH`. Plug-ins that take MIDI and give audio (or are of the
// instrument class) are music devices ('aumu'); plug-ins with MIDI in and out and no audio
// are MIDI processors ('aumi'); the rest with audio in and out are effects ('aufx', or
// 'aumf' when they also take MIDI); anything else is not listed. Subtype and manufacturer
// codes are hashes of the URI and of its authority, so they stay the same between runs;
// every listed component has the in-process flag. Units registered in this process are
// never listed.
//
// `AVAudioUnit::instantiate` makes units of the listed descriptions once the manager exists.
// Any thread.
class AVAudioUnitComponentManager {
public:
    // The shared manager; the first call scans. Any thread.
    static AVAudioUnitComponentManager& shared();

    // Every listed component, in the order of the scan.
    std::vector<AVAudioUnitComponent> allComponents() const;

    // The components a test accepts.
    std::vector<AVAudioUnitComponent> componentsPassingTest(
        const std::function<bool(const AVAudioUnitComponent&)>& test) const;

    // The components matching a predicate text of the form `key == 'value'` or
    // `key CONTAINS 'value'`, key `typeName`, `name` or `manufacturerName`; a text of
    // another form matches nothing.
    std::vector<AVAudioUnitComponent> componentsMatchingPredicate(const std::string& predicate) const;

    // Scans again; when the listed set differs, posts the registrations-changed
    // notification (on the calling thread). Control thread.
    void rescan();

    // The scan and plug-in behind a listed description, if any.
    struct Installed {
        std::shared_ptr<platform::LV2World> world;
        const platform::LV2PluginInfo* plugin = nullptr;
        AVAudioUnitComponent component;
    };
    std::optional<Installed> installed(const AudioComponentDescription& description) const;

    // The codes of a plug-in URI. Any thread.
    static AudioComponentDescription descriptionForPlugin(const platform::LV2PluginInfo& plugin);

private:
    AVAudioUnitComponentManager();
    void adopt(std::shared_ptr<platform::LV2World> world);

    mutable std::mutex mutex_;
    std::shared_ptr<platform::LV2World> world_;
    std::vector<AVAudioUnitComponent> components_;
};

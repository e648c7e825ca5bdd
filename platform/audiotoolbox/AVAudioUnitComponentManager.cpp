/*
 * Lists the installed LV2 plug-ins as audio components and makes units from them on request. A
 * scan yields a world, `adopt` turns its plug-ins into components, and both are stored together
 * under `mutex_`. Each plug-in gets a description derived from its ports and URI; the provider
 * given to `AVAudioUnit` goes the other way, from a description through `installed` back to the
 * plug-in. Queries work on copies of the list.
 */
#include "platform/audiotoolbox/AVAudioUnitComponentManager.hpp"

#include "platform/audiotoolbox/LV2AudioUnit.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"
#include "platform/foundation/NotificationCenter.hpp"

#include <string_view>

namespace {

// The 32-bit FNV-1a hash; the multiplication wraps by design of the unsigned type. A result of 0
// is turned into 1, so no text yields 0.
std::uint32_t fnv1a(std::string_view text) noexcept {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

// "http://drobilla.net/plugins/mda/EPiano" -> "drobilla.net".
std::string_view authority(std::string_view uri) {
    const auto scheme = uri.find("://");
    if (scheme == std::string_view::npos) return uri;
    uri.remove_prefix(scheme + 3);
    // Without a slash `find` returns npos, and `substr` then keeps the whole rest.
    return uri.substr(0, uri.find('/'));
}

std::optional<AVAudioUnitComponent> componentFor(const platform::LV2PluginInfo& plugin) {
    // A plug-in the host cannot make is not offered.
    if (!platform::LV2AudioUnit::unsupportedFeature(plugin).empty()) return std::nullopt;
    AVAudioUnitComponent component;
    const bool audioIn = plugin.audioInputs > 0;
    const bool audioOut = plugin.audioOutputs > 0;
    // Audio out without audio in counts as a music device only for an instrument or a plug-in that
    // takes MIDI. Other generators, and plug-ins with audio in but none out, fall through to the
    // last branch and are not listed.
    if (audioOut && !audioIn && (plugin.instrumentClass || plugin.midiInput))
        component.typeName = AVAudioUnitTypeMusicDevice;
    else if (!audioIn && !audioOut && plugin.midiInput && plugin.midiOutput)
        component.typeName = AVAudioUnitTypeMIDIProcessor;
    else if (audioIn && audioOut)
        component.typeName = plugin.midiInput ? AVAudioUnitTypeMusicEffect : AVAudioUnitTypeEffect;
    else
        return std::nullopt;
    component.name = plugin.name;
    component.manufacturerName = plugin.author;
    component.className = plugin.className;
    component.identifier = plugin.uri;
    component.audioComponentDescription = AVAudioUnitComponentManager::descriptionForPlugin(plugin);
    component.hasMIDIInput = plugin.midiInput;
    component.hasMIDIOutput = plugin.midiOutput;
    component.audioInputs = plugin.audioInputs;
    component.audioOutputs = plugin.audioOutputs;
    return component;
}

// A predicate text split into key, operator and quoted value.
struct Predicate {
    std::string key;
    bool contains = false;
    std::string value;
};

std::optional<Predicate> parsePredicate(std::string_view text) {
    Predicate p;
    std::size_t op = text.find(" CONTAINS ");
    // The operator's length includes its spaces. In "name CONTAINS 'Del'" the operator is found at
    // 4, so the key is the first 4 characters and the quoted value starts at 14.
    std::size_t opLength = 10;
    if (op != std::string_view::npos) p.contains = true;
    else if ((op = text.find(" == ")) != std::string_view::npos) opLength = 4;
    else return std::nullopt;
    p.key = std::string(text.substr(0, op));
    std::string_view value = text.substr(op + opLength);
    // The size test keeps a lone quote from serving as both the opening and the closing one; two
    // quotes give an empty value.
    if (value.size() < 2 || value.front() != '\'' || value.back() != '\'') return std::nullopt;
    p.value = std::string(value.substr(1, value.size() - 2));
    if (p.key != "typeName" && p.key != "name" && p.key != "manufacturerName") return std::nullopt;
    return p;
}

} // namespace

AVAudioUnitComponentManager& AVAudioUnitComponentManager::shared() {
    // Never deleted, because the provider set in the constructor captures `this`.
    static AVAudioUnitComponentManager* instance = new AVAudioUnitComponentManager(); // lives for the process
    return *instance;
}

AVAudioUnitComponentManager::AVAudioUnitComponentManager() {
    // The list is filled before the provider is set, so the first lookup through it already finds
    // the scanned plug-ins.
    adopt(platform::LV2World::scan());
    AVAudioUnit::setInstalledUnitProvider(
        [this](const AudioComponentDescription& description) -> std::optional<AVAudioUnit::InstalledUnitMaker> {
            auto found = installed(description);
            if (!found) return std::nullopt;
            // The maker carries the entry found at lookup, so a rescan before it runs does not
            // change which plug-in it makes.
            return AVAudioUnit::InstalledUnitMaker([found = std::move(*found), description]() {
                return platform::LV2AudioUnit::make(description, found.world, *found.plugin);
            });
        });
}

AudioComponentDescription AVAudioUnitComponentManager::descriptionForPlugin(const platform::LV2PluginInfo& plugin) {
    AudioComponentDescription d;
    const bool audioIn = plugin.audioInputs > 0;
    const bool audioOut = plugin.audioOutputs > 0;
    // Follows the same port split as `componentFor`, but without its refusals: it always gives a
    // type, even for a plug-in that is not listed.
    if (audioOut && !audioIn) d.componentType = platform::fourCharCode("aumu");
    else if (!audioIn && !audioOut) d.componentType = platform::fourCharCode("aumi");
    else d.componentType = platform::fourCharCode(plugin.midiInput ? "aumf" : "aufx");
    // Hashing the URI gives a plug-in the same subtype in every scan. The manufacturer hashes only
    // the host part, so plug-ins published under one host share it.
    d.componentSubType = fnv1a(plugin.uri);
    d.componentManufacturer = fnv1a(authority(plugin.uri));
    d.componentFlags = kAudioComponentFlag_CanLoadInProcess;
    return d;
}

void AVAudioUnitComponentManager::adopt(std::shared_ptr<platform::LV2World> world) {
    // Built before the lock is taken, so readers wait only for the two moves. World and list
    // change under one lock because `installed` looks up identifiers from the list in the world.
    std::vector<AVAudioUnitComponent> components;
    for (const auto& plugin : world->plugins())
        if (auto component = componentFor(plugin)) components.push_back(std::move(*component));
    std::lock_guard lock(mutex_);
    world_ = std::move(world);
    components_ = std::move(components);
}

std::vector<AVAudioUnitComponent> AVAudioUnitComponentManager::allComponents() const {
    std::lock_guard lock(mutex_);
    return components_;
}

std::vector<AVAudioUnitComponent> AVAudioUnitComponentManager::componentsPassingTest(
    const std::function<bool(const AVAudioUnitComponent&)>& test) const {
    std::vector<AVAudioUnitComponent> found;
    // The test runs on a copy with the lock released, so it may itself call the manager; the
    // matches are moved out of that copy.
    for (auto& component : allComponents())
        if (test(component)) found.push_back(std::move(component));
    return found;
}

std::vector<AVAudioUnitComponent> AVAudioUnitComponentManager::componentsMatchingPredicate(
    const std::string& predicate) const {
    const auto parsed = parsePredicate(predicate);
    // A predicate that cannot be parsed matches nothing instead of everything.
    if (!parsed) return {};
    return componentsPassingTest([&p = *parsed](const AVAudioUnitComponent& c) {
        const std::string& field = p.key == "typeName" ? c.typeName : p.key == "name" ? c.name : c.manufacturerName;
        return p.contains ? field.find(p.value) != std::string::npos : field == p.value;
    });
}

void AVAudioUnitComponentManager::rescan() {
    const auto before = allComponents();
    adopt(platform::LV2World::scan());
    // Compared by value and in order, so a scan with the same result posts nothing. The lock is
    // not held while posting, so observers may query the new list.
    if (allComponents() != before)
        NotificationCenter::defaultCenter()->post(kAudioComponentRegistrationsChangedNotification);
}

std::optional<AVAudioUnitComponentManager::Installed> AVAudioUnitComponentManager::installed(
    const AudioComponentDescription& description) const {
    std::lock_guard lock(mutex_);
    for (const auto& component : components_) {
        const auto& d = component.audioComponentDescription;
        // The flags are not compared. If two plug-ins hash to the same codes, the first in the
        // list wins.
        if (d.componentType == description.componentType && d.componentSubType == description.componentSubType &&
            d.componentManufacturer == description.componentManufacturer)
            return Installed{world_, world_->plugin(component.identifier), component};
    }
    return std::nullopt;
}

/*
 * Finds LV2 plug-ins by URI and instantiates them for tests that want a plain return value. Each
 * lookup goes through installedComponents, which sets the search path before it asks for the
 * shared manager, and then scans that manager's list.
 */
#include "support/LV2Subjects.hpp"

#include "platform/avfaudio/AVAudioUnit.hpp"
#include "support/Waiting.hpp"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace testkit {

std::string debianLV2Directory() {
    // The first folder holding eg-amp.lv2 wins; with neither, the plain path is still returned.
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/lv2", "/usr/lib/lv2"})
        if (std::filesystem::exists(std::filesystem::path(dir) / "eg-amp.lv2")) return dir;
    return "/usr/lib/lv2";
}

std::string crashingLV2Directory() {
    const char* binary = std::getenv("VELORA_BINARY_DIR");
    // An empty variable counts as unset, so both fall back to the working folder.
    const std::filesystem::path root = binary && *binary ? std::filesystem::path(binary) : std::filesystem::current_path();
    return (root / "tests" / "lv2-fixtures").string();
}

AVAudioUnitComponentManager& installedComponents() {
    static std::once_flag once;
    // The 1 replaces an LV2_PATH already in the environment.
    std::call_once(once, [] { setenv("LV2_PATH", debianLV2Directory().c_str(), 1); });
    return AVAudioUnitComponentManager::shared();
}

std::optional<AVAudioUnitComponent> installedComponent(const std::string& uri) {
    for (auto& component : installedComponents().allComponents())
        if (component.identifier == uri) return component;
    return std::nullopt;
}

std::shared_ptr<AVAudioUnit> instantiateInstalled(const std::string& uri) {
    auto component = installedComponent(uri);
    if (!component) return nullptr;
    std::mutex mutex;
    std::shared_ptr<AVAudioUnit> made;
    // Kept apart from `made`, so that a callback bringing a null unit still ends the wait.
    bool done = false;
    AVAudioUnit::instantiate(component->audioComponentDescription, 0,
                             [&](std::shared_ptr<AVAudioUnit> unit, std::optional<Error>) {
                                 std::lock_guard lock(mutex);
                                 made = std::move(unit);
                                 done = true;
                             });
    waitUntil([&] {
        std::lock_guard lock(mutex);
        return done;
    });
    std::lock_guard lock(mutex);
    return made;
}

} // namespace testkit

/*
 * Guards the information dictionary with a mutex and hands out copies, so a caller's result stays
 * valid when another thread replaces the dictionary. Resource lookup needs no lock, since it reads
 * only a flag fixed at construction.
 */
#include "platform/foundation/Bundle.hpp"

#include "platform/foundation/FileDirectories.hpp"

#include <utility>

Bundle& Bundle::main() {
    static Bundle bundle{MainTag{}};
    return bundle;
}

std::optional<PropertyListDictionary> Bundle::infoDictionary() const {
    std::lock_guard lock(mutex_);
    return infoDictionary_;
}

void Bundle::setInfoDictionary(std::optional<PropertyListDictionary> dictionary) {
    std::lock_guard lock(mutex_);
    infoDictionary_ = std::move(dictionary);
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    std::lock_guard lock(mutex_);
    if (!infoDictionary_) return std::nullopt;
    auto it = infoDictionary_->find("CFBundleIdentifier");
    if (it == infoDictionary_->end() || !it->second.string()) return std::nullopt;
    return *it->second.string();
}

std::optional<std::filesystem::path> Bundle::url(const std::string& forResource,
                                                 const std::optional<std::string>& withExtension) const {
    if (!hasResources_) return std::nullopt;
    std::string name = forResource;
    // "intro" with "wav" gives "intro.wav"; an empty extension adds no dot.
    if (withExtension && !withExtension->empty()) name += "." + *withExtension;
    return platform::resourcePath(name);
}

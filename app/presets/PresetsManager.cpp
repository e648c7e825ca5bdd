#include "app/presets/PresetsManager.hpp"

const std::shared_ptr<PresetsManager>& PresetsManager::shared() {
    static const std::shared_ptr<PresetsManager> instance = std::make_shared<PresetsManager>(Key{});
    return instance;
}

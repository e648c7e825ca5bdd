#include "app/Shell/Storyboards.hpp"

#include "app/Shell/ScreenFonts.hpp"
#include "platform/foundation/Bundle.hpp"

// The registration functions of the screens' files, one per file.
void registerParentStoryboard();
void registerPanelStoryboards();
void registerPopUpStoryboards();
void registerPresetsPanelStoryboard();

namespace {

// The deliverable's version in the main bundle's information, where the about screen reads it.
void describeDeliverable() {
    Bundle& bundle = Bundle::main();
    PropertyListDictionary info = bundle.infoDictionary().value_or(PropertyListDictionary{});
    info.try_emplace("CFBundleShortVersionString", PropertyListValue(std::string(PIXTORN_VERSION)));
    info.try_emplace("CFBundleVersion", PropertyListValue(std::string(PIXTORN_BUILD)));
    bundle.setInfoDictionary(std::move(info));
}

} // namespace

void registerStoryboards() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    useScreenFonts();
    describeDeliverable();
    registerParentStoryboard();
    registerPanelStoryboards();
    registerPopUpStoryboards();
    registerPresetsPanelStoryboard();
}

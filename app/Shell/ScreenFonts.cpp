/*
 * Adds a built-in fontconfig configuration to the process's current one on the first call and does
 * nothing after that.
 */
#include "app/Shell/ScreenFonts.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <fontconfig/fontconfig.h>

namespace {

constexpr const char* kScreenFonts =
#include "app/Shell/ScreenFontsText.inc"
    ;

} // namespace

void useScreenFonts() {
    // The static's initialiser runs once, and a failed load is remembered too, so later calls do
    // not try again.
    static const bool loaded = [] {
        FcConfig* config = FcConfigGetCurrent();
        if (!config) {
            if (!FcInit()) return false;
            config = FcConfigGetCurrent();
        }
        if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kScreenFonts), FcTrue)) {
            VLLogTo(VLLogCategory::general(), OSLogType::error,
                    "The screens' font configuration cannot be loaded; text draws in the default face");
            return false;
        }
        return true;
    }();
    (void)loaded;
}

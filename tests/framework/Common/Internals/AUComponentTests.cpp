/*
 * Checks the AudioComponentDescription builders with a table: each row holds one builder's result
 * beside the fields expected of it, and a single loop compares them, including a flags mask of
 * zero that no row lists.
 */
#include "framework/Common/Internals/AUComponent.hpp"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t code(const char* s) { return platform::fourCharCode(s); }

TEST(AUComponent, BuildersFillTypeSubtypeManufacturerAndFlags) {
    // The description is built while the table is initialised, so the loop only compares finished
    // values and the trace names the failing row.
    struct Case { const char* name; AudioComponentDescription d; std::uint32_t type, subType, manufacturer, flags; };
    const Case cases[] = {
        {"effect", effectComponentDescription("bstr"), code("aufx"), code("bstr"), code("VeLr"), 2},
        {"effect by code", effectComponentDescription(code("pan2")), code("aufx"), code("pan2"), code("VeLr"), 2},
        {"generator", generatorComponentDescription("oscl"), code("augn"), code("oscl"), code("VeLr"), 2},
        {"instrument", instrumentComponentDescription("smpl"), code("aumu"), code("smpl"), code("VeLr"), 2},
        {"mixer", mixerComponentDescription("blnc"), code("aumx"), code("blnc"), code("VeLr"), 2},
        {"type and subtype", componentDescription(0x01020304, 0x05060708), 0x01020304, 0x05060708, code("VeLr"), 2},
        {"built-in effect", appleEffectComponentDescription(code("dist")), code("aufx"), code("dist"), code("appl"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.d.componentType, c.type);
        EXPECT_EQ(c.d.componentSubType, c.subType);
        EXPECT_EQ(c.d.componentManufacturer, c.manufacturer);
        EXPECT_EQ(c.d.componentFlags, c.flags);
        EXPECT_EQ(c.d.componentFlagsMask, 0u);
    }
    // The table's expected codes go through the same helper, so the byte order is spelled out here
    // by hand: the first character takes the top byte, making "bstr" 0x62737472.
    EXPECT_EQ(code("bstr"), (std::uint32_t('b') << 24) | (std::uint32_t('s') << 16) | (std::uint32_t('t') << 8) | 'r');
    EXPECT_EQ(kAudioUnitParameterOptionsDefault, 3254779904u);
}

} // namespace

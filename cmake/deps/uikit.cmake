# The view layer: cairo and pango for drawing and text, xcb and xkbcommon for windows and keys.
pkg_check_modules(VELORA_UIKIT REQUIRED IMPORTED_TARGET cairo cairo-xcb pangocairo fontconfig xcb xkbcommon xkbcommon-x11)
target_link_libraries(platform ${platform_link_scope} PkgConfig::VELORA_UIKIT)

# The view layer: cairo and pango for drawing and text, xcb and xkbcommon for windows and keys.
pkg_check_modules(VELORA_UIKIT REQUIRED IMPORTED_TARGET cairo cairo-xcb pangocairo fontconfig xcb xkbcommon xkbcommon-x11)
target_link_libraries(platform ${platform_link_scope} PkgConfig::VELORA_UIKIT)

# The screens' font configuration (app/Shell/ScreenFonts.conf), built into the program and the
# plug-in so that they draw the faces the tests draw.
set(velora_screen_fonts ${CMAKE_SOURCE_DIR}/app/Shell/ScreenFonts.conf)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${velora_screen_fonts})
file(READ ${velora_screen_fonts} velora_screen_fonts_text)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/app/Shell/ScreenFontsText.inc
     CONTENT "R\"velora_conf(@velora_screen_fonts_text@)velora_conf\"\n" @ONLY)
target_include_directories(pixtorn ${pixtorn_link_scope} ${CMAKE_BINARY_DIR}/generated)

# The version the about screen shows: the project's, with the build number of the release.
set(PIXTORN_BUILD_NUMBER 1 CACHE STRING "The build number the deliverables show with their version")
set_source_files_properties(${CMAKE_SOURCE_DIR}/app/Shell/Storyboards.cpp PROPERTIES COMPILE_DEFINITIONS
                            "PIXTORN_VERSION=\"${PROJECT_VERSION}\";PIXTORN_BUILD=\"${PIXTORN_BUILD_NUMBER}\"")

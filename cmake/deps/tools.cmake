# Programs under tools/: STK (no pkg-config file in Debian), WavPack's encoder, libsndfile.
find_path(STK_INCLUDE_DIR Stk.h PATH_SUFFIXES stk REQUIRED)
find_library(STK_LIBRARY stk REQUIRED)
pkg_check_modules(TOOL_WAVPACK REQUIRED IMPORTED_TARGET wavpack)
pkg_check_modules(TOOL_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
add_library(velora_tool_libs INTERFACE)
target_include_directories(velora_tool_libs SYSTEM INTERFACE ${STK_INCLUDE_DIR})
target_link_libraries(velora_tool_libs INTERFACE ${STK_LIBRARY} PkgConfig::TOOL_WAVPACK PkgConfig::TOOL_SNDFILE)

# Mixing, automation and node tests: the MD5 digest of the DSP module layer's test module.
pkg_check_modules(LIBMD REQUIRED IMPORTED_TARGET libmd)
target_link_libraries(platform PUBLIC PkgConfig::LIBMD)

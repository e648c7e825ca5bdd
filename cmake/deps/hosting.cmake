# Hosting installed units: lilv finds, loads and runs LV2 plug-ins.
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
target_link_libraries(platform ${platform_link_scope} PkgConfig::LILV)

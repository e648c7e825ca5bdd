# Bluetooth MIDI pairing: sd-bus (libsystemd) for BlueZ's D-Bus interface.
pkg_check_modules(VELORA_BLUETOOTH REQUIRED IMPORTED_TARGET libsystemd)
target_link_libraries(platform ${platform_link_scope} PkgConfig::VELORA_BLUETOOTH)

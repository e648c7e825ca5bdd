# The sampler: WavPack decodes compressed samples.
pkg_check_modules(WAVPACK REQUIRED IMPORTED_TARGET wavpack)
target_link_libraries(velora ${velora_link_scope} PkgConfig::WAVPACK)

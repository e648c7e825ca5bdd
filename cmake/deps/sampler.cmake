# The sampler: WavPack decodes compressed samples.
pkg_check_modules(WAVPACK REQUIRED IMPORTED_TARGET wavpack)
target_link_libraries(velora ${velora_link_scope} PkgConfig::WAVPACK)
# The platform sampler: FluidSynth plays SoundFont banks.
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
target_link_libraries(platform ${platform_link_scope} PkgConfig::FLUIDSYNTH)

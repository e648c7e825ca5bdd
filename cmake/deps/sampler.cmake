# The sampler: WavPack decodes compressed samples.
pkg_check_modules(WAVPACK REQUIRED IMPORTED_TARGET wavpack)
target_link_libraries(velora ${velora_link_scope} PkgConfig::WAVPACK)
# The platform sampler: FluidSynth plays SoundFont banks. Only the platform layer includes its
# header, so its compile flags stay there (the archive still links it into every program).
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
target_link_libraries(platform PRIVATE PkgConfig::FLUIDSYNTH)

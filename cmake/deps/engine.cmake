# The engine's output devices: RtAudio (ALSA, PulseAudio, JACK).
pkg_check_modules(RTAUDIO REQUIRED IMPORTED_TARGET rtaudio)
target_link_libraries(platform PUBLIC PkgConfig::RTAUDIO)

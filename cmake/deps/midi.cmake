# The MIDI service's backends: the ALSA sequencer and JACK MIDI.
pkg_check_modules(VELORA_MIDI_ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(VELORA_MIDI_JACK REQUIRED IMPORTED_TARGET jack)
target_link_libraries(platform ${platform_link_scope} PkgConfig::VELORA_MIDI_ALSA PkgConfig::VELORA_MIDI_JACK)

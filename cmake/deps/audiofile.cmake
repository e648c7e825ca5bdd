# Audio files: libsndfile for WAV, AIFF, CAF and FLAC; FFmpeg for AAC in M4A and MP4.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(FFMPEG_AUDIO REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
target_link_libraries(platform ${platform_link_scope} PkgConfig::SNDFILE PkgConfig::FFMPEG_AUDIO)

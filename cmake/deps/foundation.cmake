# Foundation services: FFTW in single precision for the FFT, libsoxr for sample-rate conversion.
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
target_link_libraries(platform ${platform_link_scope} PkgConfig::FFTW3F PkgConfig::SOXR)
# The URL session: libcurl (OpenSSL flavour) for http and https.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(platform ${platform_link_scope} PkgConfig::CURL)

# The plug-in's editor: suil instantiates its UI in the tests' LV2 host (cmake/VeloraLV2Bundle.cmake
# links it into the test programs).
pkg_check_modules(SUIL REQUIRED IMPORTED_TARGET suil-0)

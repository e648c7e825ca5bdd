# Physical models: the framework's instrument kernels call STK (no pkg-config file in Debian),
# and the mandolin's thirteen raw waves from Debian's stk data are embedded into the framework
# as byte arrays; the build stops when a file is missing or of the wrong size.
find_library(VELORA_STK_LIBRARY stk REQUIRED)
target_link_libraries(velora PUBLIC ${VELORA_STK_LIBRARY})

set(velora_stk_rawwaves /usr/share/stk/rawwaves CACHE PATH "Folder of STK's raw waves (Debian package stk)")
set(velora_mandolin_waves mand1 mand2 mand3 mand4 mand5 mand6 mand7 mand8 mand9 mand10 mand11 mand12 mandpluk)
set(velora_mandolin_arrays "")
set(velora_mandolin_entries "")
foreach(wave IN LISTS velora_mandolin_waves)
  set(path ${velora_stk_rawwaves}/${wave}.raw)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: install the Debian package stk (scripts/install-deps)")
  endif()
  if(wave STREQUAL "mandpluk")
    set(expected 8900)
  else()
    set(expected 2048)
  endif()
  file(SIZE ${path} size)
  if(NOT size EQUAL expected)
    message(FATAL_ERROR "${path} holds ${size} bytes, not ${expected}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND velora_mandolin_arrays "const std::uint8_t k_${wave}[] = {${bytes}};\n")
  string(APPEND velora_mandolin_entries "    {\"${wave}.raw\", k_${wave}},\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/VLMandolinRawWaves.cpp CONTENT
"// Made by cmake/deps/physmod.cmake from the raw waves of Debian's stk package.
#include \"framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp\"

namespace {
${velora_mandolin_arrays}
const VLRawWaveFile kFiles[] = {
${velora_mandolin_entries}};
} // namespace

std::span<const VLRawWaveFile> VLMandolinRawWaves() { return kFiles; }
")
target_sources(velora PRIVATE ${CMAKE_BINARY_DIR}/generated/VLMandolinRawWaves.cpp)

# The tempo session over Ableton Link (header-only, on standalone asio). Only the standalone
# program links it: the program-only folders form this library, which the program, the tests
# and the benchmarks link and the plug-in does not.
find_package(AbletonLink REQUIRED CONFIG)
set(velora_tempo_session_globs)
foreach(folder IN LISTS velora_program_only_folders)
  list(APPEND velora_tempo_session_globs ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
endforeach()
file(GLOB_RECURSE velora_tempo_session_sources CONFIGURE_DEPENDS ${velora_tempo_session_globs})
if(velora_tempo_session_sources)
  add_library(pixtorn_tempo_session STATIC ${velora_tempo_session_sources})
  target_include_directories(pixtorn_tempo_session PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(pixtorn_tempo_session PUBLIC pixtorn velora platform PRIVATE Ableton::Link)
endif()

# Peers the benchmarks compare with, where Debian has them installed: the effects benchmark
# sets the stereo delay beside fractional delays the Faust compiler writes from its own
# library (apt-get install faust); without the compiler those cases are left out.
find_program(VELORA_FAUST faust)
if(VELORA_FAUST AND TARGET bench_effects)
  set(velora_faust_dir ${CMAKE_BINARY_DIR}/faust)
  set(velora_faust_headers)
  foreach(pair IN ITEMS "fractional_delay:FaustFractionalDelay" "fractional_echo:FaustFractionalEcho")
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 source)
    list(GET pair 1 class)
    set(header ${velora_faust_dir}/${class}.hpp)
    add_custom_command(OUTPUT ${header}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${velora_faust_dir}
                       COMMAND ${VELORA_FAUST} -lang cpp -cn ${class} -scn FaustDsp
                               ${CMAKE_SOURCE_DIR}/bench/effects/${source}.dsp -o ${header}
                       DEPENDS ${CMAKE_SOURCE_DIR}/bench/effects/${source}.dsp
                       COMMENT "Compiling ${source}.dsp with Faust")
    list(APPEND velora_faust_headers ${header})
  endforeach()
  add_custom_target(faust_peers DEPENDS ${velora_faust_headers})
  add_dependencies(bench_effects faust_peers)
  target_include_directories(bench_effects SYSTEM PRIVATE ${velora_faust_dir})
  target_compile_definitions(bench_effects PRIVATE VELORA_HAVE_FAUST=1)
endif()

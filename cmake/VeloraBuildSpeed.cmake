# Build speed: a compiler cache that outlives checkouts, unity batches where they compile
# cleanly, and precompiled headers for the standard library and GoogleTest on request.
# Precompiled headers stay off by default: with them g++ 12 raises false array-bounds
# warnings on string concatenations (an error under VELORA_WERROR) in files that compile
# cleanly without. Unity batches stay off by default too: modules written side by side keep
# file-local helpers under the same names, which clash once batched together.

option(VELORA_CCACHE "Compile through ccache when it is installed" ON)
option(VELORA_PCH "Precompile the standard library and GoogleTest headers" OFF)
option(VELORA_UNITY "Compile the platform layer in unity batches" OFF)

# OUT: the environment variable ENV when it is set, else FALLBACK.
function(velora_env_default out env fallback)
  if(DEFINED ENV{${env}})
    set(${out} "$ENV{${env}}" PARENT_SCOPE)
  else()
    set(${out} "${fallback}" PARENT_SCOPE)
  endif()
endfunction()

# Debug information of RelWithDebInfo builds: "full" (-g) or "lines" (-g1: function names
# and line tables, enough for backtraces and sanitizer reports, but no variables for a
# debugger). Line tables cost about a sixth less compiler time (most of it in test files)
# and make objects, libraries and programs several times smaller, so links read and write
# far less; .ci/run builds with them. The default comes from the environment variable of the same name.
velora_env_default(velora_debug_info_default VELORA_DEBUG_INFO full)
set(VELORA_DEBUG_INFO "${velora_debug_info_default}" CACHE STRING "Debug information of RelWithDebInfo builds: full or lines")
set_property(CACHE VELORA_DEBUG_INFO PROPERTY STRINGS full lines)
if(VELORA_DEBUG_INFO STREQUAL "lines")
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
elseif(NOT VELORA_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "VELORA_DEBUG_INFO is \"${VELORA_DEBUG_INFO}\"; it takes full or lines")
endif()

# ccache keeps its objects in one folder per user that every checkout on the machine
# shares (a fresh clone starts warm); paths below the source folder are hashed relative
# to it, so clones in different folders hit the same entries.
if(VELORA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VELORA_CCACHE_PROGRAM ccache)
  if(VELORA_CCACHE_PROGRAM)
    if(DEFINED ENV{HOME})
      velora_env_default(velora_ccache_default CCACHE_DIR "$ENV{HOME}/.cache/velora-ccache")
    else()
      velora_env_default(velora_ccache_default CCACHE_DIR /var/cache/velora-ccache)
    endif()
    set(VELORA_CCACHE_DIR "${velora_ccache_default}" CACHE PATH "Folder of the compiler cache")
    set(velora_launcher
        ${CMAKE_COMMAND} -E env
        "CCACHE_DIR=${VELORA_CCACHE_DIR}"
        "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}"
        CCACHE_NOHASHDIR=true
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_MAXSIZE=8G
        ${VELORA_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${velora_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${velora_launcher})
    message(STATUS "Compiler cache: ${VELORA_CCACHE_DIR}")
  endif()
endif()

# The standard headers most files of the layers use, for C++ files only.
set(velora_pch_std_headers
    algorithm array atomic chrono cmath cstdint cstring expected functional
    map memory mutex optional span string string_view thread utility vector)

function(velora_cxx_headers out)
  set(list)
  foreach(header IN LISTS ARGN)
    list(APPEND list "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
  endforeach()
  set(${out} ${list} PARENT_SCOPE)
endfunction()

# The platform layer compiles in unity batches (its sources compile together cleanly; a file
# whose internal names clash with another's is taken out with the source property
# SKIP_UNITY_BUILD_INCLUSION). The layers above compile one file at a time: their files share
# helper names in anonymous namespaces, and g++ 12 raises the false array-bounds warnings
# there in batches too.
function(velora_speed_up_layer target)
  if(NOT target STREQUAL "platform")
    return()
  endif()
  if(VELORA_PCH)
    velora_cxx_headers(headers ${velora_pch_std_headers})
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
  if(VELORA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# The test programs' precompiled header (GoogleTest and the standard headers): the first
# test program builds it and every other one reuses it. HOLDER names the first program
# (empty until there is one).
function(velora_speed_up_test target holder)
  if(NOT VELORA_PCH)
    return()
  endif()
  if(holder)
    target_precompile_headers(${target} REUSE_FROM ${holder})
  else()
    velora_cxx_headers(headers gtest/gtest.h ${velora_pch_std_headers})
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

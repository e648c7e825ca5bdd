# Helpers that turn the source tree into targets by folder, so adding a class
# means adding its files and nothing else.

# Folders whose sources only the standalone program links (the tempo session over Ableton
# Link): they form the library pixtorn_tempo_session (cmake/deps/link.cmake), not a layer.
set(velora_program_only_folders platform/link app/TempoSession)

# A layer library from every .cpp/.c below DIR; an interface library while DIR is empty.
# Sets <name>_link_scope in the caller for target_link_libraries.
function(velora_layer name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  foreach(folder IN LISTS velora_program_only_folders)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    velora_speed_up_layer(${name})
    set(${name}_link_scope PUBLIC PARENT_SCOPE)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    set(${name}_link_scope INTERFACE PARENT_SCOPE)
  endif()
endfunction()

# The libraries a program or test of the project links: the highest layer present.
function(velora_link_layers target)
  if(TARGET pixtorn)
    target_link_libraries(${target} PRIVATE pixtorn)
  endif()
  target_link_libraries(${target} PRIVATE velora platform)
endfunction()

# The deliverables' own libraries (the plug-in's unit), for the tests below tests/extension and
# the plug-in benchmarks; the test kit's host reaches a unit only through its virtual calls.
function(velora_link_deliverable_units target)
  if(TARGET kestro_unit)
    target_link_libraries(${target} PRIVATE kestro_unit)
  endif()
endfunction()

# Groups the .cpp files below ROOT by the folder that holds them.
# Returns the list of folders (relative to ROOT) in OUT_DIRS.
function(velora_source_folders root out_dirs)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${root}/*.cpp)
  set(dirs)
  foreach(f IN LISTS files)
    get_filename_component(d ${f} DIRECTORY)
    file(RELATIVE_PATH rel ${root} ${d})
    list(APPEND dirs "${rel}")
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(${out_dirs} ${dirs} PARENT_SCOPE)
endfunction()

function(velora_target_name prefix rel out)
  string(REPLACE "/" "_" n "${rel}")
  string(REPLACE " " "_" n "${n}")
  if(n STREQUAL "")
    set(${out} "${prefix}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}_${n}" PARENT_SCOPE)
  endif()
endfunction()

# <parent>/<name>/*.cpp -> program <name>, for every folder below PARENT that holds sources.
# Returns the program names in OUT.
function(velora_folder_programs parent out)
  set(names)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${parent}/*)
  foreach(e IN LISTS entries)
    if(IS_DIRECTORY ${e})
      get_filename_component(name ${e} NAME)
      file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${e}/*.cpp)
      if(srcs)
        add_executable(${name} ${srcs})
        list(APPEND names ${name})
      endif()
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# examples/<name>/*.cpp -> program <name>
function(velora_examples)
  velora_folder_programs(examples names)
  foreach(name IN LISTS names)
    velora_link_layers(${name})
  endforeach()
endfunction()

# tests/support: the shared test kit. The files whose global objects must exist in every
# test program (the replaced global allocation functions that count render-thread
# allocations, the per-program data folders) are linked in as objects; the rest is a static
# library, so a program takes only the helpers it uses (a plug-in host helper then needs the
# plug-in's code only in the programs that host it).
# Every other folder below tests/ with .cpp files becomes one GoogleTest program.
function(velora_tests)
  include(GoogleTest)
  file(GLOB_RECURSE kit CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  set(kit_always ${CMAKE_SOURCE_DIR}/tests/support/AllocationCounter.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/TestDataFolders.cpp)
  list(REMOVE_ITEM kit ${kit_always})
  add_library(velora_testkit_always OBJECT ${kit_always})
  add_library(velora_testkit STATIC ${kit})
  foreach(part velora_testkit_always velora_testkit)
    target_include_directories(${part} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${part} PUBLIC GTest::gtest GTest::gmock platform)
  endforeach()

  velora_source_folders(${CMAKE_SOURCE_DIR}/tests dirs)
  set(pch_holder "")
  set(test_lists "")
  if(VELORA_SANITIZE)
    set(test_timeout 1200)
  else()
    set(test_timeout 300)
  endif()
  foreach(rel IN LISTS dirs)
    if(rel MATCHES "^support")
      continue()
    endif()
    file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${rel}/*.cpp")
    velora_target_name(test ${rel} exe)
    add_executable(${exe} ${srcs} $<TARGET_OBJECTS:velora_testkit_always>)
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${exe} PRIVATE velora_testkit)
    if(rel MATCHES "^extension")
      velora_link_deliverable_units(${exe})
      if(VELORA_SANITIZER_RUNTIME)
        target_compile_definitions(${exe} PRIVATE VELORA_SANITIZER_RUNTIME="${VELORA_SANITIZER_RUNTIME}")
      endif()
    endif()
    velora_link_layers(${exe})
    if(TARGET pixtorn_tempo_session)
      target_link_libraries(${exe} PRIVATE pixtorn_tempo_session)
    endif()
    target_link_libraries(${exe} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
    velora_speed_up_test(${exe} "${pch_holder}")
    if(NOT pch_holder)
      set(pch_holder ${exe})
    endif()
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # Listing a program's tests gets a bound only a hung program reaches: under a sanitizer
    # on a loaded machine, start-up and exit alone can take several seconds. So does each
    # test: the sanitizers make the heaviest (whole screens drawn many times) run several
    # minutes.
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES TIMEOUT ${test_timeout}
                 ENVIRONMENT "VELORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};VELORA_BINARY_DIR=${CMAKE_BINARY_DIR}")
    list(APPEND test_lists ${exe}_TESTS)
  endforeach()

  # Tests with "X11" in their names show windows on the shared display, one at a time (each
  # holds the display's lock). ctest learns it through a resource lock, so it does not start
  # several of them to wait on one another while their slots could run other tests. Their
  # names are known only once the programs are listed, so the file runs after the listings.
  set(locks "${CMAKE_BINARY_DIR}/velora-x11-display-lock.cmake")
  file(WRITE "${locks}" "foreach(list IN ITEMS ${test_lists})\n"
                        "  foreach(name IN LISTS \${list})\n"
                        "    if(name MATCHES \"X11\")\n"
                        "      set_tests_properties(\"\${name}\" PROPERTIES RESOURCE_LOCK velora-x11-display)\n"
                        "    endif()\n"
                        "  endforeach()\n"
                        "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${locks}")
endfunction()

# bench/<folder>/*.cpp -> one Google Benchmark program per folder (bench/*.cpp -> "bench")
function(velora_benchmarks)
  velora_source_folders(${CMAKE_SOURCE_DIR}/bench dirs)
  foreach(rel IN LISTS dirs)
    file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/${rel}/*.cpp")
    velora_target_name(bench ${rel} exe)
    add_executable(${exe} ${srcs})
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR})
    if(rel MATCHES "^(plugin|lv2)")
      velora_link_deliverable_units(${exe})
    endif()
    velora_link_layers(${exe})
    if(TARGET pixtorn_tempo_session)
      target_link_libraries(${exe} PRIVATE pixtorn_tempo_session)
    endif()
    target_link_libraries(${exe} PRIVATE benchmark::benchmark benchmark::benchmark_main)
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endfunction()

# tools/<name>/*.cpp -> program <name>, built for the build machine and run by the build
# to make content; each links the libraries of cmake/deps/tools.cmake.
function(velora_tools)
  velora_folder_programs(tools names)
  foreach(name IN LISTS names)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE velora_tool_libs)
  endforeach()
endfunction()

# The plug-in's LV2 bundle in the build tree: lv2/Pixtorn.lv2 holds the wrapper's shared
# object (exporting only lv2_descriptor) and the Turtle that tools/lv2_bundle writes from the
# parameter catalogue and the factory banks, and inside it "assets" a copy of the assets
# bundle, where the shared object looks for it: lv2/ holds nothing but LV2 bundles, as hosts
# that scan it (LV2_PATH) expect.
pkg_check_modules(LV2 REQUIRED IMPORTED_TARGET lv2)

set(velora_lv2_folder ${CMAKE_BINARY_DIR}/lv2)
set(velora_lv2_bundle ${velora_lv2_folder}/Pixtorn.lv2)

file(GLOB_RECURSE velora_lv2_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/extension/LV2/*.cpp)
add_library(pixtorn_lv2 MODULE ${velora_lv2_sources})
target_include_directories(pixtorn_lv2 PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(pixtorn_lv2 PRIVATE kestro_unit PkgConfig::LV2)
velora_link_layers(pixtorn_lv2)
set_target_properties(pixtorn_lv2 PROPERTIES
  PREFIX ""
  OUTPUT_NAME pixtorn
  LIBRARY_OUTPUT_DIRECTORY ${velora_lv2_bundle}
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/extension/LV2/exports.map)
target_link_options(pixtorn_lv2 PRIVATE
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/extension/LV2/exports.map -Wl,--no-undefined
  # Threads the framework starts may outlive the last instance: the object stays mapped.
  -Wl,-z,nodelete)

# The editor's UI object below the bundle: only the LV2 headers, no project library.
add_library(pixtorn_lv2ui MODULE ${CMAKE_SOURCE_DIR}/extension/LV2UI/PixtornLV2UI.cpp)
target_include_directories(pixtorn_lv2ui PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(pixtorn_lv2ui PRIVATE PkgConfig::LV2)
set_target_properties(pixtorn_lv2ui PROPERTIES
  PREFIX ""
  OUTPUT_NAME pixtorn_ui
  LIBRARY_OUTPUT_DIRECTORY ${velora_lv2_bundle}/ui
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/extension/LV2UI/exports.map)
target_link_options(pixtorn_lv2ui PRIVATE
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/extension/LV2UI/exports.map -Wl,--no-undefined)

velora_link_layers(lv2_bundle)
set(velora_lv2_stamp ${CMAKE_BINARY_DIR}/lv2_bundle.stamp)
add_custom_command(OUTPUT ${velora_lv2_stamp}
                   COMMAND lv2_bundle ${CMAKE_BINARY_DIR}/assets ${velora_lv2_bundle}
                   COMMAND ${CMAKE_COMMAND} -E rm -rf ${velora_lv2_folder}/assets ${velora_lv2_bundle}/assets
                   COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/assets ${velora_lv2_bundle}/assets
                   COMMAND ${CMAKE_COMMAND} -E touch ${velora_lv2_stamp}
                   DEPENDS lv2_bundle ${velora_factory_banks_stamp} ${velora_sound_database}
                   COMMENT "Writing the LV2 bundle's description and assets")
# The editor's pictures (the knobs' film strips and the screens' art) beside the shared object.
set(velora_lv2_resources_stamp ${CMAKE_BINARY_DIR}/lv2_resources.stamp)
add_custom_command(OUTPUT ${velora_lv2_resources_stamp}
                   COMMAND ${CMAKE_COMMAND} -E rm -rf ${velora_lv2_bundle}/Resources
                   COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/bin/Resources ${velora_lv2_bundle}/Resources
                   COMMAND ${CMAKE_COMMAND} -E touch ${velora_lv2_resources_stamp}
                   DEPENDS ${velora_film_strips_stamp}
                   COMMENT "Copying the editor's pictures into the LV2 bundle")
add_custom_target(lv2_content ALL DEPENDS ${velora_lv2_stamp} ${velora_lv2_resources_stamp} pixtorn_lv2 pixtorn_lv2ui)

# The benchmark hosts the plug-in through the tests' lilv host.
if(TARGET bench_lv2)
  target_sources(bench_lv2 PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/LV2PluginHost.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/support/LV2EditorHost.cpp)
  target_link_libraries(bench_lv2 PRIVATE PkgConfig::SUIL)
  target_include_directories(bench_lv2 PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
# The test kit's editor host instantiates the plug-in's UI through suil: the kit's objects
# join every test program, so each links it.
if(TARGET velora_testkit)
  target_link_libraries(velora_testkit PUBLIC PkgConfig::SUIL)
  get_property(velora_all_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS velora_all_targets)
    if(target MATCHES "^test_")
      target_link_libraries(${target} PRIVATE PkgConfig::SUIL)
    endif()
  endforeach()
endif()
# The peer benchmark loads the bundle from the build tree beside Debian's instruments.
if(TARGET bench_lv2host)
  target_compile_definitions(bench_lv2host PRIVATE VELORA_LV2_FOLDER="${velora_lv2_folder}")
endif()
foreach(lv2_test IN ITEMS test_extension_LV2 bench_lv2 bench_lv2host)
  if(TARGET ${lv2_test})
    add_dependencies(${lv2_test} lv2_content)
  endif()
endforeach()

# An install puts the bundle, with its assets and pictures, into lib/lv2.
install(DIRECTORY ${velora_lv2_bundle} DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)

# Sanitizer builds: -DVELORA_SANITIZE=address,undefined or -DVELORA_SANITIZE=thread
# instruments every target. Undefined behaviour stops the program at the first report.
set(VELORA_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread; empty: none)")

if(VELORA_SANITIZE)
  if(VELORA_SANITIZE MATCHES "thread" AND VELORA_SANITIZE MATCHES "address")
    message(FATAL_ERROR "VELORA_SANITIZE: thread does not combine with address")
  endif()
  set(velora_sanitize_flags -fsanitize=${VELORA_SANITIZE} -fno-omit-frame-pointer)
  if(VELORA_SANITIZE MATCHES "undefined")
    list(APPEND velora_sanitize_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${velora_sanitize_flags})
  add_link_options(${velora_sanitize_flags})
  # A host program of our own build's plug-in (jalv, in the plug-in's tests) is not
  # instrumented: it needs the sanitizer's runtime loaded first to load the plug-in. Those
  # tests preload it.
  if(VELORA_SANITIZE MATCHES "thread")
    set(velora_runtime libtsan.so)
  else()
    set(velora_runtime libasan.so)
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${velora_runtime}
                  OUTPUT_VARIABLE velora_runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(VELORA_SANITIZER_RUNTIME "${velora_runtime_path}")
  message(STATUS "Sanitizers: ${VELORA_SANITIZE}")
endif()

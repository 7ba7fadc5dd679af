# The sanitizer build (VEXA_SANITIZE): every target of ours with AddressSanitizer (including its
# leak checker) and UndefinedBehaviorSanitizer. -O1 keeps the instrumented code quick to build and
# to run; -g1 gives the reports file and line numbers. Any report ends the process with an error,
# so the test that ran it (or ran the player or vexa) fails.
if(CMAKE_VERSION VERSION_LESS 3.19)
  message(FATAL_ERROR "VEXA_SANITIZE needs CMake 3.19 or later")
endif()
add_compile_options(-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined
  -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
add_compile_definitions(VEXA_SANITIZE)

# The sanitizers' options and suppression files are built into every executable, so that the
# tests, and the player and vexa they start, run with them however they are started. Variables
# such as ASAN_OPTIONS still add to them.
set(VEXA_SANITIZER_DIR ${CMAKE_SOURCE_DIR}/tests/sanitizers)
configure_file(${VEXA_SANITIZER_DIR}/SanitizerDefaults.cpp.in
  ${CMAKE_BINARY_DIR}/generated/SanitizerDefaults.cpp @ONLY)

function(vexa_add_sanitizer_defaults dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/SanitizerDefaults.cpp)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    vexa_add_sanitizer_defaults(${subdirectory})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vexa_add_sanitizer_defaults ${CMAKE_SOURCE_DIR})

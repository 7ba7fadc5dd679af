# The thread sanitizer build (VEXA_TSAN): every target of ours with ThreadSanitizer, and only the
# tests of the threads that share data built and run: the playback session's threads (reading,
# decoding, drawing, sound) alone and in step on the test clock, a recording played while the
# information worker reads it, the sound output, and the platform's threads and events. -O1 keeps
# the instrumented code quick; -g1 gives the reports file and line numbers. A report ends the
# process with an error, so the test fails.
# Qt, SDL, FFmpeg and Mesa are not instrumented: what they do inside themselves is left out
# (tests/sanitizers/tsan.supp), the data our threads hand to each other is not.
add_compile_options(-O1 -g1 -fno-omit-frame-pointer -fsanitize=thread)
add_link_options(-fsanitize=thread)
add_compile_definitions(VEXA_TSAN)

set(VEXA_SANITIZER_DIR ${CMAKE_SOURCE_DIR}/tests/sanitizers)
configure_file(${VEXA_SANITIZER_DIR}/ThreadSanitizerDefaults.cpp.in
  ${CMAKE_BINARY_DIR}/generated/ThreadSanitizerDefaults.cpp @ONLY)

function(vexa_add_tsan_defaults dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/ThreadSanitizerDefaults.cpp)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    vexa_add_tsan_defaults(${subdirectory})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vexa_add_tsan_defaults ${CMAKE_SOURCE_DIR})

# The tests the thread sanitizer build runs (vexa_sanitize_test disables the others).
set(VEXA_SANITIZER_TESTS
  test_playback_threads test_playback_sync test_info_while_playing test_playback_units test_audio_playback
  platform_thread_event_test platform_sound_buffer_test)

# vexa_tsan_suite: the tests above and the tool one of them runs; what vexa_tsan_tests builds.
function(vexa_add_tsan_suite)
  add_custom_target(vexa_tsan_suite)
  add_dependencies(vexa_tsan_suite vexa ${VEXA_SANITIZER_TESTS})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vexa_add_tsan_suite)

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

# The tests the sanitizer build runs. The whole suite built and run with the sanitizers takes
# about 35 minutes on a 2-core machine without a compiler cache (20 to build, 13 to run), more
# than the 15 CI can give it. These tests cover the code that handles outside input or runs
# threads: the readers and the repair (every version, vexa info/scan), the fuzz corpus, the
# catalogue and the card walk, the playback threads and the panel, the voice decoder, the
# export, the termination signals, and the player itself in a user's session and in its
# termination. The other tests are disabled and their programs not built (vexa_sanitize_test);
# the player and vexa are built whole. Cases that measure speed against the wall clock are left to the normal build
# (see the tests' folders).
set(VEXA_SANITIZER_TESTS
  reader_base_test reader_v400_test reader_v500_test reader_repair_test reader_tool_test
  reader_v700_test reader_v120_test fuzz_replay
  catalogue_model_test card_walk_test file_info_workers_test scan_tool_test
  test_playback_units test_playback_threads test_info_while_playing test_video_panel
  platform_thread_event_test platform_voice_engine_test platform_termination_signals_test
  export_writer_test export_day_test export_fault_test export_dialog_test
  app_user_session_test app_termination_test)

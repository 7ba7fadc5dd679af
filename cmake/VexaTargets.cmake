# Helpers that keep each folder's build file short.

# vexa_folder_library(NAME DIR [DEPS ...]): one static library from the .cpp/.h/.qrc files
# directly in DIR (main.cpp left out). A folder with no sources stops the configure.
function(vexa_folder_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources MATCHES "\\.cpp")
    message(FATAL_ERROR "${dir} holds no sources for ${name}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
endfunction()

# vexa_add_gtest(NAME SOURCES ... LIBS ... [GUI]): a GoogleTest binary registered with ctest.
# GUI tests run on the X display (xvfb-run when there is none); others run anywhere.
# Runs a test on a virtual screen of its own: own_screen.sh GEOMETRY TEST [ARGUMENTS...].
set(VEXA_OWN_SCREEN ${CMAKE_SOURCE_DIR}/tests/own_screen.sh)

# vexa_add_gtest(NAME [GUI] [OWN_SCREEN] [TIMEOUT S] SOURCES ... LIBS ...): a GoogleTest binary
# registered with ctest. OWN_SCREEN runs it on a screen of its own, for tests that click on
# windows or read them back from the screen while other tests run at the same time.
function(vexa_add_gtest name)
  cmake_parse_arguments(ARG "GUI;OWN_SCREEN" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  if(ARG_OWN_SCREEN)
    add_test(NAME ${name} COMMAND ${VEXA_OWN_SCREEN} 1920x1080x24 $<TARGET_FILE:${name}>
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  vexa_sanitize_test(${name})
  if(ARG_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui)
  endif()
endfunction()

# vexa_sanitize_test(NAME): in the sanitizer builds (VEXA_SANITIZE, VEXA_TSAN), gives the test three
# times its time limit, since instrumented code runs slower, or, when it is not one of
# VEXA_SANITIZER_TESTS, disables it and leaves its program out of the build. Every test that add_test registers outside
# vexa_add_gtest calls it too.
function(vexa_sanitize_test name)
  if(NOT VEXA_SANITIZE AND NOT VEXA_TSAN)
    return()
  endif()
  if(NOT name IN_LIST VEXA_SANITIZER_TESTS)
    set_tests_properties(${name} PROPERTIES DISABLED ON)
    if(TARGET ${name})
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    return()
  endif()
  get_test_property(${name} TIMEOUT limit)
  if(limit)
    math(EXPR limit "${limit} * 3")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${limit})
  endif()
endfunction()

# vexa_runtime_files(TARGET NAME FOLDER DIR FILES ...): files the player reads at run time. The
# target NAME copies them beside the executables (bin/DIR), so that the build folder runs as it
# is; cmake --install puts them into share/VexaPlayerV6/DIR, where an installed player looks.
function(vexa_runtime_files)
  cmake_parse_arguments(ARG "" "TARGET;FOLDER" "FILES" ${ARGN})
  set(outputs)
  foreach(source ${ARG_FILES})
    get_filename_component(name ${source} NAME)
    set(output ${VEXA_BIN_DIR}/${ARG_FOLDER}/${name})
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${output}
      DEPENDS ${source} COMMENT "Copying ${ARG_FOLDER}/${name}")
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(${ARG_TARGET} ALL DEPENDS ${outputs})
  install(FILES ${ARG_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/VexaPlayerV6/${ARG_FOLDER})
endfunction()

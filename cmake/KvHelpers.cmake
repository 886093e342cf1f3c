# Build flags and the helper functions every folder uses.

if(NOT CMAKE_BUILD_TYPE AND NOT KV_SANITIZE AND NOT KV_TSAN AND NOT KV_FUZZ)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

# The sample arithmetic depends on exact rounding: no contraction, never fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math)

find_program(KV_MOLD mold)
if(KV_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

if(KV_SANITIZE)
  add_compile_options(-O1 -g1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(KV_TSAN)
  add_compile_options(-O1 -g1 -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(KV_FUZZ)
  add_compile_options(-O1 -g1 -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every warning on our own code; errors only where the project's own scripts ask for them
# (KV_WERROR), so any build type a packager picks builds. GCC 12 raises some warnings
# falsely under ASan: those stay warnings there.
function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KV_WERROR AND KV_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE
      -Wno-error=maybe-uninitialized -Wno-error=stringop-overflow -Wno-error=array-bounds
      -Wno-error=stringop-overread -Wno-error=free-nonheap-object -Wno-error=restrict
      -Wno-error=null-dereference)
  endif()
endfunction()

# kv_library(name [OBJECT|SHARED] SOURCES ... [LIBS ...] [WIDGET_FREE])
# WIDGET_FREE: the library may link platform_rtl and other widget-free libraries only.
set_property(GLOBAL PROPERTY KV_WIDGET_FREE_TARGETS "")
function(kv_library name)
  cmake_parse_arguments(A "OBJECT;SHARED;WIDGET_FREE" "" "SOURCES;LIBS" ${ARGN})
  if(A_OBJECT)
    add_library(${name} OBJECT ${A_SOURCES})
  elseif(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  kv_warnings(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
  if(A_WIDGET_FREE)
    set_property(GLOBAL APPEND PROPERTY KV_WIDGET_FREE_TARGETS ${name})
  endif()
endfunction()

# Checked once everything is declared: widget-free targets link nothing with widgets.
function(kv_check_widget_free)
  get_property(targets GLOBAL PROPERTY KV_WIDGET_FREE_TARGETS)
  get_property(allowed GLOBAL PROPERTY KV_WIDGET_FREE_TARGETS)
  list(APPEND allowed platform_rtl Threads::Threads pthread m dl)
  foreach(t IN LISTS targets)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(libs)
      foreach(l IN LISTS libs)
        if(NOT l IN_LIST allowed)
          message(FATAL_ERROR "${t} must stay widget-free but links ${l}")
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv_check_widget_free)

# Written once everything is declared: each target of ours, its folder and the targets of ours
# it links directly (name, type, folder, links; tab-separated), for tests/arch to hold
# docs/architecture.md to.
function(kv_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kv_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
function(kv_write_link_table)
  kv_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(table "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${dir})
    set(ours "")
    if(NOT type STREQUAL "UTILITY")
      get_target_property(libs ${t} LINK_LIBRARIES)
      foreach(l IN LISTS libs)
        if(TARGET ${l})
          get_target_property(imported ${l} IMPORTED)
          if(NOT imported)
            list(APPEND ours ${l})
          endif()
        endif()
      endforeach()
    endif()
    list(JOIN ours "," ours)
    string(APPEND table "${t}\t${type}\t${dir}\t${ours}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/kv_target_links.tsv "${table}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv_write_link_table)

# One GoogleTest precompiled header per kind of test main, shared by every test of that kind:
# a header per test would cost a compile and about 100 MB of disk each, for nothing in a unity
# build. The host is a test executable with no tests of its own, so it has the tests' flags
# (GUI tests are position-independent code, the others position-independent executables;
# every test is built with -pthread) and its header is valid for all of them.
function(kv_test_pch_host test_main out)
  set(host ${test_main}_pch)
  if(NOT TARGET ${host})
    set(src ${CMAKE_BINARY_DIR}/${host}.cpp)
    if(NOT EXISTS ${src})
      file(WRITE ${src} "// The host of the tests' shared precompiled header.\n")
    endif()
    add_executable(${host} ${src})
    kv_warnings(${host})
    target_link_libraries(${host} PRIVATE ${test_main} GTest::gtest GTest::gmock)
    target_compile_options(${host} PRIVATE -pthread)
    target_precompile_headers(${host} PRIVATE <gtest/gtest.h>)
  endif()
  set(${out} ${host} PARENT_SCOPE)
endfunction()

# A test executable's run of one test that skipped it ends with GoogleTest's list of the skipped
# ones, in its own line form (a test's words do not take it by chance): set on the runs added by
# hand (add_test), so that ctest shows such a test as skipped, not passed. Anchored at the
# output's end since a match outranks the exit code: a sanitizer's report after the list (a leak
# found at exit) still fails the test. gtest_discover_tests sets an expression of its own on the
# tests it adds ("\[  SKIPPED \]" anywhere), and ctest adds any other to it, never replaces it.
set(KV_GTEST_SKIPPED "\n\\[  SKIPPED \\] [A-Za-z0-9_/.]+\n?$")
# tests/support/own-display.sh's one line when it has no X server to give a run, which it then
# skips: the whole output, so nothing a test prints takes it.
set(KV_NO_OWN_DISPLAY "^own-display: skipped, no X server of its own: [^\n]*\n?$")

# kv_x11_test(TARGET exe TEST Suite.Name [XCB | OFFSCREEN] [TIMEOUT s])
# One GoogleTest test of exe run once more on an X server of its own (tests/support/own-display.sh),
# as the ctest entry Suite.Name.x11 labelled with exe. Where no server can be had (no Xvfb, or it
# does not start) the test does not run and shows as skipped, as it does when it skips itself.
# XCB puts Qt on that server (offscreen where it cannot start), OFFSCREEN keeps the test process
# offscreen beside it (the programs it starts meet the server). With either, the strict string
# checks are off: the X platform's keyboard library trips them, not our code. Nothing is added
# where the build defines no such executable (the ThreadSanitizer build, a build without tests).
function(kv_x11_test)
  cmake_parse_arguments(A "XCB;OFFSCREEN" "TARGET;TEST;TIMEOUT" "" ${ARGN})
  if(NOT TARGET ${A_TARGET})
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_test(NAME ${A_TEST}.x11
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/own-display.sh $<TARGET_FILE:${A_TARGET}>
                   --gtest_filter=${A_TEST})
  set_tests_properties(${A_TEST}.x11 PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS ${A_TARGET}
                       SKIP_REGULAR_EXPRESSION "${KV_GTEST_SKIPPED};${KV_NO_OWN_DISPLAY}")
  set(asan "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0")
  if(A_XCB)
    set_tests_properties(${A_TEST}.x11 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb\;offscreen;${asan}")
  elseif(A_OFFSCREEN)
    set_tests_properties(${A_TEST}.x11 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${asan}")
  endif()
endfunction()

# kv_test(name SOURCES ... LIBS ... [GUI] [TSAN] [LABELS ...] [TIMEOUT s] [REAL_AUDIO filter])
# One executable per library, labelled with its name. GUI tests run offscreen; TSAN marks
# the Qt-free thread tests, the only ones the ThreadSanitizer build defines. REAL_AUDIO names
# (as a GoogleTest filter) the tests that open the real sound system: they never run at the
# same time as one another, since the sound libraries' first use on a machine creates shared
# files (JACK's metadata database) that processes racing to create them can damage.
function(kv_test name)
  cmake_parse_arguments(A "GUI;TSAN" "TIMEOUT;REAL_AUDIO" "SOURCES;LIBS" ${ARGN})
  if(NOT BUILD_TESTING OR (KV_TSAN AND NOT A_TSAN))
    return()
  endif()
  if(A_GUI AND NOT KV_WITH_GUI)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  kv_warnings(${name})
  if(A_GUI)
    set(test_main kv_gui_test_main)  # QApplication, platform hooks, test driver (platform/vcl)
  else()
    set(test_main kv_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} ${test_main} GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE -pthread)
  kv_test_pch_host(${test_main} pch_host)
  target_precompile_headers(${name} REUSE_FROM ${pch_host})
  set(filter "")
  if(A_REAL_AUDIO)
    set(filter TEST_FILTER "-${A_REAL_AUDIO}")
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${A_REAL_AUDIO}"
      PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS ${name} RESOURCE_LOCK kv_real_audio)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    ${filter}
    PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS ${name})  # one label: a list would be split into keys
  # The test environment (offscreen Qt, the manual audio clock, KV_SOURCE_DIR and
  # KV_BINARY_DIR) is set by KvSetUpTestEnvironment() in every test main.
endfunction()

# kv_main_form_test(name SOURCES ... [LIBS ...] [TIMEOUT s])
# A GUI test of the editor's main window: kv_test linked with every editor object library and
# the main-window fixture (tests/support/MainFormFixture.h).
function(kv_main_form_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET kv_main_form_fixture)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  get_property(objs GLOBAL PROPERTY KV_EDITOR_OBJECTS)
  kv_test(${name} SOURCES ${A_SOURCES} LIBS ${objs} kv_main_form_fixture ${A_LIBS} GUI TIMEOUT ${A_TIMEOUT})
endfunction()

# kv_editor_subsystem(name SOURCES ... LIBS ...)
# An editor subsystem's units and the main window's launchers it owns: the OBJECT library
# editor_<name> of the Kelvara2 executable. Its widget-free arithmetic goes into libraries of
# its own (kv_library ... WIDGET_FREE), which LIBS names.
set_property(GLOBAL PROPERTY KV_EDITOR_OBJECTS "")
function(kv_editor_subsystem name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KV_WITH_GUI)
    return()
  endif()
  kv_library(editor_${name} OBJECT SOURCES ${A_SOURCES} LIBS ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY KV_EDITOR_OBJECTS editor_${name})
endfunction()

# kv_fuzz(name SOURCES ... LIBS ... [INCLUDES ...])
# The source defines LLVMFuzzerTestOneInput and KvFuzzSeeds() (generated seeds and
# regression rows). In the test build it becomes a test that replays the seeds;
# in the fuzz build a libFuzzer binary plus a seed writer for its corpus. INCLUDES: the
# folders of sources built in from a library the fuzz build leaves out.
function(kv_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(KV_FUZZ)
    # The fuzzer and its seed writer link the same objects: each source compiles once.
    add_library(${name}_objs OBJECT ${A_SOURCES})
    target_link_libraries(${name}_objs PUBLIC ${A_LIBS})
    target_include_directories(${name}_objs PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz ${A_INCLUDES})
    if(NOT TARGET kv_fuzz_seed_main)
      add_library(kv_fuzz_seed_main OBJECT ${CMAKE_SOURCE_DIR}/tests/fuzz/seed_writer_main.cpp)
      target_include_directories(kv_fuzz_seed_main PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz)
    endif()
    add_executable(${name})
    target_link_libraries(${name} PRIVATE ${name}_objs)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_executable(${name}_seeds)
    target_link_libraries(${name}_seeds PRIVATE ${name}_objs kv_fuzz_seed_main)
    set_target_properties(${name} ${name}_seeds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzbin)
    set_property(GLOBAL APPEND PROPERTY KV_FUZZ_TARGETS ${name})
  elseif(BUILD_TESTING AND NOT KV_TSAN)
    add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    kv_warnings(${name})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz ${A_INCLUDES})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    add_test(NAME ${name}.replay COMMAND ${name})
    set_tests_properties(${name}.replay PROPERTIES TIMEOUT 300 LABELS fuzz)
  endif()
endfunction()

# kv_bench(name SOURCES ... LIBS ...)
function(kv_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KV_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  kv_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# kv_codec_library(name SOURCES ... LIBS ...)
# An MP3 codec library: a shared object named name.so that exports only its entry points (the
# static libraries it takes in stay hidden), built into the editor's folder of the build tree,
# copied into the player's, and installed into both program folders.
function(kv_codec_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  kv_library(${name} SHARED SOURCES ${A_SOURCES} LIBS ${A_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${KV_EDITOR_DIR})
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--as-needed -Wl,--exclude-libs,ALL)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${name}> ${KV_PLAYER_DIR}/
    VERBATIM)
  install(TARGETS ${name} LIBRARY DESTINATION Kelvara2)
  install(TARGETS ${name} LIBRARY DESTINATION Brisona2)
endfunction()

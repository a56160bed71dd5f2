# Helpers shared by every folder's CMakeLists.txt.

# The Windows build definitions, one set for every translation unit: the wide
# Win32 API, the lean headers, Windows 7 as the oldest system, and msvcrt's own
# wide formatting (%s of a wide format is wide). Every Windows target links it
# (orvan_target_defaults does), so a header never changes meaning between files.
if(WIN32 AND NOT TARGET orvan::windows)
  add_library(orvan_windows INTERFACE)
  target_compile_definitions(orvan_windows INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                             _WIN32_WINNT=0x0601 WINVER=0x0601 __USE_MINGW_ANSI_STDIO=0)
  add_library(orvan::windows ALIAS orvan_windows)
endif()

# Every section of a program or DLL starts on a page of its file, as it does in
# memory. With the linker's default of 512-byte steps Wine cannot map the
# sections from the file and reads each whole, the debug information with them
# (some 47 MB of the player's 50), at every start: 150-250 ms before the
# program's first line. Mapped, only the pages used are read.
set(ORVAN_IMAGE_LINK_OPTIONS -Wl,--file-alignment=0x1000)

# The system and standard headers that most of our files include, parsed once
# per configuration instead of once per file (over a second a file). Left out
# are the headers that bring in <cwchar> and the character traits (<string>,
# <memory>, <atomic>, <mutex>, <thread>): their inline functions, read from a
# precompiled header, lose their standing as system code, and the compiler
# then warns about what their inlined copies do in every file that uses them.
set(ORVAN_PCH_HEADERS <windows.h> <commctrl.h> <algorithm> <cstdint> <cstdio> <cstdlib>
    <cstring> <functional> <utility> <vector>)

# A library that only precompiles HEADERS for the targets that reuse it
# (orvan_use_pch). It is built with the flags of orvan_target_defaults, as the
# targets that reuse it must be: the compiler checks this (-Winvalid-pch) and
# parses the headers itself otherwise.
# Each file still includes what it uses, so a build with
# -DORVAN_PRECOMPILED_HEADERS=OFF compiles the same code.
function(orvan_add_pch_target name)
  cmake_parse_arguments(arg "" "" "HEADERS" ${ARGN})
  if(NOT ORVAN_PRECOMPILED_HEADERS OR NOT WIN32)
    return()
  endif()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// Only the precompiled headers of ${name}.\n")
  add_library(${name} STATIC "${source}")
  orvan_target_defaults(${name} NO_PCH)
  target_precompile_headers(${name} PRIVATE ${arg_HEADERS})
endfunction()

# Compiles the C++ files of target with the headers precompiled by pch.
function(orvan_use_pch target pch)
  if(NOT ORVAN_PRECOMPILED_HEADERS OR NOT TARGET ${pch})
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# The target's sources compile as one translation unit per
# ORVAN_UNITY_BATCH_SIZE files (ORVAN_UNITY_BUILD): each file otherwise parses
# the same headers (GoogleTest's, the standard library's) and compiles the same
# templates and inline functions again. A batch holds one target's own files
# only, so two programs' helpers never meet. A file whose names clash with a
# neighbour's says set_source_files_properties(file PROPERTIES
# SKIP_UNITY_BUILD_INCLUSION ON). A class in an anonymous namespace is then the
# base of a class read from an included file (a test's fixture and its tests),
# which GCC warns of as if that file were a header many translation units share.
function(orvan_unity_build target)
  if(NOT ORVAN_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                        UNITY_BUILD_BATCH_SIZE ${ORVAN_UNITY_BATCH_SIZE})
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# The layers that the 32-bit configuration also builds, file by file and
# without the precompiled headers, which shows that each of their files
# includes what it uses: only they are compiled in batches (orvan_unity_build)
# elsewhere. The layers of the player alone are compiled file by file, so a
# file that forgets one of our headers is still found.
set(ORVAN_UNITY_LAYERS base gix ui media playback midi runner midforge)

# Flags of our own code (not of third-party sources).
#   orvan_target_defaults(target [NO_PCH])
function(orvan_target_defaults target)
  cmake_parse_arguments(arg "NO_PCH" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra>)
  if(NOT arg_NO_PCH)
    orvan_use_pch(${target} orvan_pch)
  endif()
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX MATCH "^[^/]+" layer "${folder}")
  get_target_property(type ${target} TYPE)
  if(layer IN_LIST ORVAN_UNITY_LAYERS AND NOT type STREQUAL "INTERFACE_LIBRARY")
    orvan_unity_build(${target})
  endif()
  if(WIN32)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_link_libraries(${target} INTERFACE orvan::windows)
    else()
      target_link_libraries(${target} PUBLIC orvan::windows)
    endif()
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      # No mingw run-time DLL beside the program.
      target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                          ${ORVAN_IMAGE_LINK_OPTIONS})
    endif()
  elseif(ORVAN_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A delivered program carries no debugging information of its own: after the
# link it goes into <file>.debug beside the program, which keeps a link to it
# (gdb and addr2line follow that link), and the program keeps its symbols. The
# player's 50 MB are 4 MB without it, so a start maps and checks less of the
# file before the first line runs. The .debug files are not installed.
function(orvan_split_debug_info target)
  if(NOT WIN32 OR NOT CMAKE_OBJCOPY)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "$<TARGET_FILE:${target}>"
            "$<TARGET_FILE:${target}>.debug"
    COMMAND "${CMAKE_OBJCOPY}" --strip-debug
            "--add-gnu-debuglink=$<TARGET_FILE:${target}>.debug" "$<TARGET_FILE:${target}>"
    WORKING_DIRECTORY "$<TARGET_FILE_DIR:${target}>"
    VERBATIM)
endfunction()

# Installs a target into the distribution tree of this configuration:
# orvan_install(target [SUBDIR Plugins/zrmpc])
function(orvan_install target)
  cmake_parse_arguments(arg "" "SUBDIR" "" ${ARGN})
  set(dest "${ORVAN_ARCH}")
  if(arg_SUBDIR)
    set(dest "${dest}/${arg_SUBDIR}")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION "${dest}" LIBRARY DESTINATION "${dest}")
  # The target "player" builds what is installed, and nothing else.
  set_property(GLOBAL APPEND PROPERTY ORVAN_INSTALLED_TARGETS ${target})
endfunction()

# A gix plug-in: a DLL with the extension ".gix" and no "lib" prefix.
function(orvan_add_gix target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".gix")
  orvan_target_defaults(${target})
  if(ORVAN_ARCH STREQUAL "x86")
    # The .def file exports gix_CreateInstance by its plain name; the linker
    # binds that name to the stdcall symbol gix_CreateInstance@12 on purpose.
    target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
  endif()
endfunction()

# The text a Windows test program sees for a path of this machine (Wine maps Z: to /).
function(orvan_windows_path out path)
  if(WIN32)
    string(REPLACE "/" "\\" win "${path}")
    set(${out} "Z:${win}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

# A test program's own sources compile at -O1 (the libraries it tests keep
# their -O2): GoogleTest's macros make each test a large function that -O2
# spends most of the file's time on, for no test that runs any quicker.
function(orvan_test_program_flags target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
  orvan_unity_build(${target})
endfunction()

# One GoogleTest executable of a subsystem, registered with CTest.
#   orvan_add_gtest(NAME base_text SOURCES a.cpp b.cpp LIBRARIES zrbase
#                   [CODEPAGES 1252 932] [TIMEOUT 300] [RESOURCE_LOCK name] [ENVIRONMENT VAR=value ...])
# CODEPAGES registers the executable once per Windows ANSI code page (Wine takes
# it from the Unix locale); the test name gets the code page as a suffix. Without
# it a Windows test runs under the Japanese locale (code page 932), as the player.
# Tests find their inputs through the environment: ORVAN_SOURCE_DIR,
# ORVAN_BINARY_DIR, ORVAN_DIST_DIR (the installed tree), ORVAN_TEST_PLUGINS
# (the test plug-ins of tests/plugins) and ORVAN_SHARED_DATA (real-world
# samples; skip when the folder is missing). A single test that runs for half
# the time-out ends the program with its name and the windows it left up
# (tests/harness/stall_watch.cpp), so that the rest of the run goes on.
function(orvan_add_gtest)
  cmake_parse_arguments(arg "" "NAME;TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBRARIES;CODEPAGES;ENVIRONMENT" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  add_executable(${arg_NAME} ${arg_SOURCES})
  orvan_target_defaults(${arg_NAME})
  orvan_test_program_flags(${arg_NAME})
  target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBRARIES} orvan_stall_watch GTest::gtest GTest::gmock
                        GTest::gtest_main)
  math(EXPR stall_seconds "${arg_TIMEOUT} / 2")

  orvan_windows_path(source_dir "${CMAKE_SOURCE_DIR}")
  orvan_windows_path(binary_dir "${CMAKE_CURRENT_BINARY_DIR}")
  orvan_windows_path(dist_dir "${ORVAN_DIST_DIR}/${ORVAN_ARCH}")
  orvan_windows_path(test_plugins_dir "${CMAKE_BINARY_DIR}/tests/plugins")
  get_filename_component(shared_abs "${ORVAN_SHARED_DATA}" ABSOLUTE)
  orvan_windows_path(shared_dir "${shared_abs}")
  set(env ORVAN_SOURCE_DIR=${source_dir} ORVAN_BINARY_DIR=${binary_dir}
          ORVAN_DIST_DIR=${dist_dir} ORVAN_SHARED_DATA=${shared_dir}
          ORVAN_TEST_PLUGINS=${test_plugins_dir} ORVAN_TEST_STALL_SECONDS=${stall_seconds}
          ${arg_ENVIRONMENT})

  if(NOT arg_CODEPAGES OR NOT WIN32)
    set(arg_CODEPAGES default)
  endif()
  # The runs of one program in several code pages share its temporary files
  # and folders: they take turns.
  list(LENGTH arg_CODEPAGES codepage_count)
  if(codepage_count GREATER 1)
    list(APPEND arg_RESOURCE_LOCK ${arg_NAME})
  endif()
  foreach(cp IN LISTS arg_CODEPAGES)
    set(test_name ${arg_NAME})
    set(test_env ${env})
    if(cp STREQUAL "932")
      set(test_name ${arg_NAME}_cp932)
      list(APPEND test_env LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 ORVAN_EXPECT_ACP=932)
    elseif(cp STREQUAL "1252")
      set(test_name ${arg_NAME}_cp1252)
      list(APPEND test_env LANG=C.UTF-8 LC_ALL=C.UTF-8 ORVAN_EXPECT_ACP=1252)
    elseif(WIN32)
      # The program is written for a Japanese Windows; its tests run as it does.
      list(APPEND test_env LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8)
    endif()
    add_test(NAME ${test_name} COMMAND ${arg_NAME})
    set_tests_properties(${test_name} PROPERTIES TIMEOUT ${arg_TIMEOUT} ENVIRONMENT "${test_env}")
    if(arg_RESOURCE_LOCK)
      set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK "${arg_RESOURCE_LOCK}")
    endif()
  endforeach()
endfunction()

# A benchmark program; scripts/bench runs every one and each prints lines of
# the form "name: value unit". Benchmarks are never sanitized.
function(orvan_add_bench target)
  add_executable(${target} ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra -O2)
  if(WIN32)
    orvan_use_pch(${target} orvan_pch)
    target_link_libraries(${target} PRIVATE orvan::windows)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                        ${ORVAN_IMAGE_LINK_OPTIONS})
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(orvan_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

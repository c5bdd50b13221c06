# Helpers: one call adds a shared library with its export header, its tests and its benchmarks.
include(GenerateExportHeader)
set(ZR_HELPERS_DIR ${CMAKE_CURRENT_LIST_DIR})

set(ZR_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(ZR_WERROR)
  list(APPEND ZR_WARNINGS -Werror)
endif()
# GCC's flow analysis sees the sanitizers' instrumentation and reports uninitialised values inside
# the standard library (std::function in std::regex) that no code path reads.
if((ZR_ASAN OR ZR_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ZR_WARNINGS -Wno-maybe-uninitialized)
endif()

# The sanitizer builds compile at -O1 with line tables: the sanitizers' own recommendation, and less
# than half the compile time of -O2 with their instrumentation.
if(ZR_ASAN)
  add_compile_options(-O1 -g1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Clang only (GCC has no ignore lists): RapidJSON's known report in its internal stack.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/ZrSanitizerIgnorelist.txt)
  endif()
endif()
if(ZR_FUZZ)
  # Libraries get the fuzzer's coverage hooks; the fuzz targets link the fuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                      -fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/ZrSanitizerIgnorelist.txt)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZR_TSAN)
  add_compile_options(-O1 -g1 -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The other builds, the release and the package among them, carry Debian's hardening flags, asked of
# dpkg-buildflags (Debian: dpkg-dev) with hardening=+all: fortified C library calls, the stack
# protector, format checks, read-only relocations bound at start and position-independent programs.
# The build keeps its own optimisation and debug information (dpkg-buildflags' -g -O2 are left out),
# its file names (its -ffile-prefix-map names the folder it was asked in) and -Wdate-time is left
# out (ScenarioStudio's build id carries the build's date). Code compiled at -O0 (ZR_UNOPTIMISED: the
# tests' own) is not fortified: the C library's fortification needs optimisation and warns without it.
if(NOT ZR_ASAN AND NOT ZR_TSAN AND NOT ZR_FUZZ)
  find_program(ZR_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT ZR_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "dpkg-buildflags (Debian: dpkg-dev) is needed for the hardening flags")
  endif()
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${ZR_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g|-O.*|-ffile-prefix-map=.*|-Wdate-time)$")
    set(ZR_HARDENING_${kind} ${flags})
  endforeach()
  set(fortify ${ZR_HARDENING_CPPFLAGS})
  list(FILTER fortify INCLUDE REGEX "^-D_FORTIFY_SOURCE")
  list(FILTER ZR_HARDENING_CPPFLAGS EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
  set(shown ${fortify} ${ZR_HARDENING_CPPFLAGS} ${ZR_HARDENING_CXXFLAGS})
  list(JOIN shown " " shown)
  list(JOIN ZR_HARDENING_LDFLAGS " " shown_link)
  message(STATUS "Hardening: ${shown}, linked with ${shown_link}")
  add_compile_options(${ZR_HARDENING_CPPFLAGS} "$<$<COMPILE_LANGUAGE:C>:${ZR_HARDENING_CFLAGS}>"
                      "$<$<COMPILE_LANGUAGE:CXX>:${ZR_HARDENING_CXXFLAGS}>"
                      "$<$<AND:$<CONFIG:Release,RelWithDebInfo,MinSizeRel>,$<NOT:$<BOOL:$<TARGET_PROPERTY:ZR_UNOPTIMISED>>>>:${fortify}>")
  add_link_options(${ZR_HARDENING_LDFLAGS})
  # Programs link as position-independent executables (CMAKE_POSITION_INDEPENDENT_CODE).
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
endif()

# Test executables compile their own code without optimisation (a quarter faster to compile than at
# -O1): they link the libraries, which keep the optimisation the benchmarks time. ZR_PCH precompiles the
# headers that nearly every file of a test or benchmark includes: the standard library's,
# GoogleTest's in tests and Qt's where the target links Qt.
option(ZR_PCH "Precompile the common headers of the tests and benchmarks" ON)
set(ZR_STD_PCH <algorithm> <cstdint> <functional> <map> <memory> <set> <stdexcept> <string> <string_view> <utility>
    <vector>)
set(ZR_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <filesystem>)
set(ZR_QT_CORE_PCH <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QHash>)
set(ZR_QT_GUI_PCH <QtGui/QColor> <QtGui/QImage> <QtGui/QPainter> <QtGui/QPixmap>)
set(ZR_QT_WIDGETS_PCH <QtWidgets/QLabel> <QtWidgets/QLayout> <QtWidgets/QWidget>)

# ZR_UNITY compiles every library, program, test and benchmark in batches of ZR_UNITY_BATCH_SIZE
# files, one translation unit a batch: the headers are parsed and their templates instantiated once a
# batch. Files of one target share a batch, so names at file scope (anonymous namespaces included)
# must not clash within it; a file that needs its own unit is marked where its target is defined:
#   set_source_files_properties(X.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
option(ZR_UNITY "Compile the libraries, programs, tests and benchmarks as unity builds" ON)
set(ZR_UNITY_BATCH_SIZE 8 CACHE STRING "Files a unity batch holds")

# The installed tree holds build/bin's layout in ZR_INSTALL_PROGRAM_DIR: the programs, their
# libraries and the folders they read beside their binaries, which are links into
# ZR_INSTALL_DATA_DIR. bin/ holds a link to each program under its command name (zr_command_name);
# a program resolves the link to its own folder. Tests, benchmarks, fuzz targets and the demos
# (ZR_INSTALL_PROGRAMS OFF) are not installed. The desktop entries' icons are in ZR_INSTALL_ICON_DIR,
# the README and the copyright file in ZR_INSTALL_DOC_DIR.
set(ZR_INSTALL_PROGRAM_DIR lib/zarovia)
set(ZR_INSTALL_DATA_DIR share/zarovia)
set(ZR_INSTALL_ICON_DIR share/icons/hicolor/64x64/apps)
set(ZR_INSTALL_DOC_DIR share/doc/zarovia)

# zr_command_name(<program> <out>): the name of a program's link in bin/ and of its desktop entry,
# the project's prefix and its words in lower case: MapRenderTool becomes zarovia-map-render-tool.
function(zr_command_name program out)
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1-\\2" words ${program})
  string(TOLOWER ${words} words)
  set(${out} zarovia-${words} PARENT_SCOPE)
endfunction()

# zr_install_link(<link> <target>): installs a symbolic link, both paths relative to the prefix.
# The link holds the relative path, so the tree works wherever it is installed.
function(zr_install_link link target)
  get_filename_component(folder ${link} DIRECTORY)
  file(RELATIVE_PATH relative /${folder} /${target})
  set(staged ${CMAKE_BINARY_DIR}/installLinks/${link})
  get_filename_component(staged_folder ${staged} DIRECTORY)
  file(MAKE_DIRECTORY ${staged_folder})
  file(CREATE_LINK ${relative} ${staged} SYMBOLIC)
  install(FILES ${staged} DESTINATION ${folder})
endfunction()

# Every test runs with the offscreen Qt platform.
set(ZR_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The Qt modules a target reaches through its link libraries, in <out>: the targets met so far are
# passed on so that each is visited once.
function(zr_linked_qt_modules target out)
  set(seen ${target})
  set(queue ${target})
  set(found "")
  while(queue)
    list(POP_FRONT queue current)
    if(current MATCHES "^Qt5::(Core|Gui|Widgets)$")
      list(APPEND found ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      if(link MATCHES "\\$<" OR link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${link})
      list(APPEND queue ${link})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zr_finish_targets(<dir>): called once after every target is defined. Adds the precompiled headers
# (property ZR_PCH_KIND: "lib" for the libraries and the programs' parts, of which those that reach
# Qt precompile, "test" or "bench") and, under AddressSanitizer, the leak suppressions of
# ZrLeakSuppressions.cpp (what Qt keeps until exit) to every executable, under ThreadSanitizer the
# race suppressions of ZrThreadSuppressions.cpp (what the uninstrumented system libraries' threads
# do), also when a test lists its tests or runs a program as a process.
function(zr_finish_targets dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(ZR_UNITY AND NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZR_UNITY_BATCH_SIZE})
      # GCC takes a file included into a batch for a header and warns about each class of it that
      # holds a type of an anonymous namespace.
      target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    if(ZR_ASAN AND type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${ZR_HELPERS_DIR}/ZrLeakSuppressions.cpp)
    endif()
    if(ZR_TSAN AND type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${ZR_HELPERS_DIR}/ZrThreadSuppressions.cpp)
    endif()
    get_target_property(kind ${target} ZR_PCH_KIND)
    if(kind)
      zr_linked_qt_modules(${target} modules)
    endif()
    # A library's unit spends its time optimising: the standard headers alone cost it about as much
    # to load precompiled as to parse. Qt's headers are worth precompiling.
    if(kind STREQUAL "lib" AND NOT modules)
      set(kind "")
    endif()
    if(ZR_PCH AND kind)
      set(headers ${ZR_STD_PCH})
      if(kind STREQUAL "test")
        list(APPEND headers ${ZR_TEST_PCH})
      endif()
      if(modules)
        list(APPEND headers ${ZR_QT_CORE_PCH})
      endif()
      if("Gui" IN_LIST modules OR "Widgets" IN_LIST modules)
        list(APPEND headers ${ZR_QT_GUI_PCH})
      endif()
      if("Widgets" IN_LIST modules)
        list(APPEND headers ${ZR_QT_WIDGETS_PCH})
      endif()
      # With GCC the targets of one kind that reach the same Qt modules share one precompiled header
      # (GCC takes it beside other -D flags; clang does not), that of an object library of one
      # empty file compiled as they are: position-independent as a library or as a program, and at
      # the tests' optimisation.
      list(REMOVE_DUPLICATES modules)
      list(SORT modules)
      # -Wpedantic takes some feature macros away, so a target with the warnings has a donor with them.
      get_target_property(options ${target} COMPILE_OPTIONS)
      set(warnings "")
      set(suffix "")
      if(options AND "-Wpedantic" IN_LIST options)
        set(warnings ${ZR_WARNINGS})
        set(suffix W)
      endif()
      string(JOIN "" donor ZrPch_${kind} ${modules} ${suffix})
      if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_precompile_headers(${target} PRIVATE ${headers})
      else()
        if(NOT TARGET ${donor})
          add_library(${donor} OBJECT ${ZR_HELPERS_DIR}/ZrPchDonor.cpp)
          set_target_properties(${donor} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
          target_compile_options(${donor} PRIVATE ${warnings})
          if(NOT kind STREQUAL "lib")
            set_target_properties(${donor} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
            target_compile_options(${donor} PRIVATE -fPIE)
          endif()
          if(kind STREQUAL "test")
            set_target_properties(${donor} PROPERTIES ZR_UNOPTIMISED ON)
            target_compile_options(${donor} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)
            target_link_libraries(${donor} PRIVATE GTest::gtest GTest::gmock)
          endif()
          if(modules)
            find_package(Qt5 REQUIRED COMPONENTS ${modules})
          endif()
          foreach(module IN LISTS modules)
            target_link_libraries(${donor} PRIVATE Qt5::${module})
          endforeach()
          target_precompile_headers(${donor} PRIVATE ${headers})
        endif()
        target_precompile_headers(${target} REUSE_FROM ${donor})
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zr_finish_targets(${subdir})
  endforeach()
endfunction()

# zr_add_test_target(<target>): compile options, precompiled headers and the CTest registration of
# a GoogleTest executable.
function(zr_add_test_target target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)
  set_target_properties(${target} PROPERTIES ZR_PCH_KIND test ZR_UNOPTIMISED ON)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "${ZR_TEST_ENVIRONMENT}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# zr_add_library(<Name> EXPORT_MACRO <MACRO> [DEPS ...] [PRIVATE_DEPS ...]
#                [TEST_DEPS ...] [BENCH_DEPS ...])
# Sources are every .cpp below the calling folder except tests/ and bench/.
# The folder is the public include directory; the export header is <Name>Export.hpp.
# tests/*.cpp make <Name>Test (GoogleTest, run through CTest), bench/*.cpp make <Name>Bench.
function(zr_add_library name)
  cmake_parse_arguments(ARG "" "EXPORT_MACRO" "DEPS;PRIVATE_DEPS;TEST_DEPS;BENCH_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.hpp ${dir}/*.h)
  list(FILTER srcs EXCLUDE REGEX "^${dir}/(tests|bench)/")
  add_library(${name} SHARED ${srcs})
  target_include_directories(${name} PUBLIC ${dir} ${CMAKE_CURRENT_BINARY_DIR})
  target_compile_options(${name} PRIVATE ${ZR_WARNINGS})
  set_target_properties(${name} PROPERTIES ZR_PCH_KIND lib)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # A library's references to its own exported symbols are bound when it is linked, not looked up
  # at every program start. No program replaces a library's symbols; the only data programs copy
  # are vtables and type descriptions, whose copies behave as the originals (types compare by name).
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  install(TARGETS ${name} LIBRARY DESTINATION ${ZR_INSTALL_PROGRAM_DIR})
  if(NOT ARG_EXPORT_MACRO)
    string(TOUPPER ${name} ARG_EXPORT_MACRO)
    set(ARG_EXPORT_MACRO ${ARG_EXPORT_MACRO}_EXPORT)
  endif()
  generate_export_header(${name}
    EXPORT_MACRO_NAME ${ARG_EXPORT_MACRO}
    EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/${name}Export.hpp)

  if(ZR_BUILD_TESTS)
    file(GLOB_RECURSE test_srcs CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    if(test_srcs)
      add_executable(${name}Test ${test_srcs})
      target_include_directories(${name}Test PRIVATE ${dir}/tests)
      target_link_libraries(${name}Test PRIVATE ${name} ZRTestSupport ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
      zr_add_test_target(${name}Test)
    endif()
  endif()

  if(ZR_BUILD_BENCH)
    file(GLOB_RECURSE bench_srcs CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
    if(bench_srcs)
      add_executable(${name}Bench ${bench_srcs})
      set_target_properties(${name}Bench PROPERTIES ZR_PCH_KIND bench)
      set_property(GLOBAL APPEND PROPERTY ZR_BENCHMARKS ${name}Bench)
      target_link_libraries(${name}Bench PRIVATE ${name} ${ARG_BENCH_DEPS} benchmark::benchmark benchmark::benchmark_main)
      # Benchmarks may build on the tests' fixtures and data.
      target_include_directories(${name}Bench PRIVATE ${dir}/tests)
      target_link_libraries(${name}Bench PRIVATE ZRTestSupport)
    endif()
  endif()
endfunction()

# zr_add_program(<Name> [DEPS ...]): an executable from every .cpp in the calling folder. The
# sources beside main.cpp (a program's windows) go into the static library <Name>Parts, which the
# program and its tests link. The program is installed unless ZR_INSTALL_PROGRAMS is OFF, with its
# link bin/<command name>.
function(zr_add_program name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(parts ${srcs})
  list(FILTER parts EXCLUDE REGEX "/main\\.cpp$")
  if(parts)
    add_library(${name}Parts STATIC ${parts})
    target_compile_options(${name}Parts PRIVATE ${ZR_WARNINGS})
    set_target_properties(${name}Parts PROPERTIES ZR_PCH_KIND lib)
    target_include_directories(${name}Parts PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name}Parts PUBLIC ${ARG_DEPS})
    add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    target_link_libraries(${name} PRIVATE ${name}Parts)
  else()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  endif()
  target_compile_options(${name} PRIVATE ${ZR_WARNINGS})
  if(NOT DEFINED ZR_INSTALL_PROGRAMS OR ZR_INSTALL_PROGRAMS)
    install(TARGETS ${name} RUNTIME DESTINATION ${ZR_INSTALL_PROGRAM_DIR})
    zr_command_name(${name} command)
    zr_install_link(bin/${command} ${ZR_INSTALL_PROGRAM_DIR}/${name})
  endif()
endfunction()

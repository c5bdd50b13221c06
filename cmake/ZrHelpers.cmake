# Helpers: one call adds a shared library with its export header, its tests and its benchmarks.
include(GenerateExportHeader)

set(ZR_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(ZR_WERROR)
  list(APPEND ZR_WARNINGS -Werror)
endif()

if(ZR_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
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
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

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
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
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
      gtest_discover_tests(${name}Test
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()

  if(ZR_BUILD_BENCH)
    file(GLOB_RECURSE bench_srcs CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
    if(bench_srcs)
      add_executable(${name}Bench ${bench_srcs})
      target_link_libraries(${name}Bench PRIVATE ${name} ${ARG_BENCH_DEPS} benchmark::benchmark benchmark::benchmark_main)
      # Benchmarks may build on the tests' fixtures and data.
      target_include_directories(${name}Bench PRIVATE ${dir}/tests)
      target_link_libraries(${name}Bench PRIVATE ZRTestSupport)
    endif()
  endif()
endfunction()

# zr_add_program(<Name> [DEPS ...]): an executable from every .cpp in the calling folder.
function(zr_add_program name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${ZR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

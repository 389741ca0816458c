# The CI build (KORVANE_UNITY, see build_options.cmake) compiles each library and program, test
# programs and fuzz harnesses included, in unity batches of about KORVANE_UNITY_LINES lines of .cpp,
# so the headers a folder shares are read once per batch rather than once per file, and it
# precompiles the standard and third-party headers most files include, once for the product
# (korvane_pch) and once for the tests (korvane_test_pch). A program of a file or two without them
# would parse those headers whole for each file.
# Developers' builds stay one object per file, so an edit recompiles one file.
set(KORVANE_UNITY_LINES 3000 CACHE STRING "Lines of .cpp per unity batch in the CI build")
set(KORVANE_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <filesystem> <functional>
  <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <unordered_map>
  <utility> <variant> <vector>
  <cairo.h> <nlohmann/json.hpp>)
# The third-party targets the precompiled headers are built with; a target reusing them compiles
# with their include folders and definitions even when it links none of them.
set(KORVANE_PCH_SEEN_BY_ALL Threads::Threads ICU::uc ICU::i18n nlohmann_json::nlohmann_json
                            spdlog::spdlog fmt::fmt PkgConfig::CAIRO)

# CTest starts the tests of the highest COST first. The end-to-end tests (the host run as a
# program, the recording killed mid-track) take many times longer than a unit test; started first,
# they run beside the short ones instead of alone at the end. A build that has run its tests
# before orders them by the times it recorded.
set(KORVANE_SLOW_TEST_COST 100)

# korvane_precompiled_headers(): the targets whose precompiled headers the others reuse. Each links
# the third-party targets every library sees, so its flags and definitions match theirs.
function(korvane_precompiled_headers)
  if(NOT KORVANE_UNITY)
    return()
  endif()
  set(stub ${PROJECT_BINARY_DIR}/korvane_pch_stub.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// The precompiled headers' own translation unit.\n")
  add_library(korvane_pch OBJECT ${stub})
  target_link_libraries(korvane_pch PRIVATE ${KORVANE_PCH_SEEN_BY_ALL})
  target_precompile_headers(korvane_pch PRIVATE ${KORVANE_PCH_HEADERS})
  add_library(korvane_test_pch OBJECT ${stub})
  target_link_libraries(korvane_test_pch PRIVATE ${KORVANE_PCH_SEEN_BY_ALL} GTest::gtest GTest::gmock)
  target_compile_definitions(korvane_test_pch PRIVATE KORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_compile_options(korvane_test_pch PRIVATE ${KORVANE_TEST_COMPILE_OPTIONS})
  target_precompile_headers(korvane_test_pch PRIVATE ${KORVANE_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

# korvane_collect_targets(DIR OUT_VAR): every target defined in DIR and the folders below it.
function(korvane_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    korvane_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# korvane_project_targets(OUT_VAR TYPE...): every target of the project of one of the TYPEs
# (STATIC_LIBRARY, EXECUTABLE, ...), whichever folder made it.
function(korvane_project_targets out)
  korvane_collect_targets(${PROJECT_SOURCE_DIR} targets)
  list(JOIN ARGN "|" types)
  set(kept "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(${types})$")
      list(APPEND kept ${target})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# korvane_finish_targets(): what follows from a target's kind, once every target exists, whichever
# folder made it. Test programs (those linking GoogleTest) compile with KORVANE_TEST_COMPILE_OPTIONS;
# the CI build compiles every library and program in batches with the precompiled headers, test
# programs with the tests' own.
function(korvane_finish_targets)
  korvane_project_targets(targets STATIC_LIBRARY EXECUTABLE)
  foreach(target IN LISTS targets)
    get_target_property(links ${target} LINK_LIBRARIES)
    set(pch korvane_pch)
    if("GTest::gtest" IN_LIST links)
      target_compile_options(${target} PRIVATE ${KORVANE_TEST_COMPILE_OPTIONS})
      set(pch korvane_test_pch)
    endif()
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(listed ${target} SOURCES)
    set(sources "")
    foreach(source IN LISTS listed)
      if(source MATCHES "\\.cpp$")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
        list(APPEND sources ${source})
      endif()
    endforeach()
    korvane_compile_in_batches(${target} ${pch} "${sources}")
  endforeach()
endfunction()

# korvane_compile_in_batches(TARGET PCH_TARGET SOURCES): the CI build's batches and precompiled
# headers for one target; the batch size follows the folder's lines per file.
function(korvane_compile_in_batches target pch sources)
  if(NOT KORVANE_UNITY)
    return()
  endif()
  set(lines 0)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} content)
    list(LENGTH content count)
    math(EXPR lines "${lines} + ${count}")
  endforeach()
  list(LENGTH sources files)
  math(EXPR batches "(${lines} + ${KORVANE_UNITY_LINES} - 1) / ${KORVANE_UNITY_LINES}")
  if(batches LESS 1)
    set(batches 1)
  endif()
  math(EXPR batch_size "(${files} + ${batches} - 1) / ${batches}")
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch_size})
  target_precompile_headers(${target} REUSE_FROM ${pch})
  foreach(dependency IN LISTS KORVANE_PCH_SEEN_BY_ALL)
    target_include_directories(${target} SYSTEM PRIVATE
                               $<TARGET_PROPERTY:${dependency},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
                               $<TARGET_PROPERTY:${dependency},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
endfunction()

# korvane_library(NAME [DEPS lib...])
#   A static library from every .cpp in the calling folder and its subfolders, except subfolders
#   that are libraries of their own (have a CMakeLists.txt).
#   Headers are included from the project root: #include "platform/foundation/run_loop.hpp".
function(korvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(file IN LISTS nested)
    get_filename_component(folder ${file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${folder}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()  # headers only, so far
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# korvane_postgres_tests(OUT_VAR)
#   The test properties of a program whose tests use throwaway PostgreSQL servers: each such
#   program starts its own, in a temporary folder of its own (platform/cloud/testing), so nothing
#   ties its tests to other programs or to another test run over the same build folder; the label
#   lets them be run alone (ctest -L postgres).
function(korvane_postgres_tests out_var)
  set(${out_var} LABELS postgres PARENT_SCOPE)
endfunction()

# korvane_add_gtests(NAME [COST N] [SHARD_FACTOR F] [PROPERTIES prop value...])
#   Registers the GoogleTest program NAME with CTest, each test with PROPERTIES. A developer's
#   build lists every test on its own, so a failure is named and runs alone. With
#   KORVANE_TEST_SHARDS set (the CI build) the program runs as that many processes (times
#   SHARD_FACTOR, for programs of long end-to-end tests), each a share of its tests: starting a
#   sanitized test program costs more than most of its tests, and one process per test spent most
#   of CI's test time starting them.
function(korvane_add_gtests name)
  cmake_parse_arguments(ARG "" "COST;SHARD_FACTOR" "PROPERTIES" ${ARGN})
  set(cost "")
  if(ARG_COST)
    set(cost COST ${ARG_COST})
  endif()
  if(NOT KORVANE_TEST_SHARDS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES} ${cost})
    return()
  endif()
  if(NOT ARG_SHARD_FACTOR)
    set(ARG_SHARD_FACTOR 1)
  endif()
  math(EXPR shards "${KORVANE_TEST_SHARDS} * ${ARG_SHARD_FACTOR}")
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    set(test ${name}.shard${shard})
    add_test(NAME ${test}
             COMMAND ${CMAKE_COMMAND} -E env GTEST_TOTAL_SHARDS=${shards}
                     GTEST_SHARD_INDEX=${shard} $<TARGET_FILE:${name}>)
    set_tests_properties(${test} PROPERTIES ${ARG_PROPERTIES} ${cost})
  endforeach()
endfunction()

# korvane_tests(NAME [POSTGRES] [SHARD_FACTOR F] [DEPS lib...])
#   One GoogleTest program from every .cpp in the calling tests/ folder and the folders below it
#   that have no program of their own, linked with the shared test support (tests/support).
#   Tests find resources and fixtures through KORVANE_SOURCE_DIR.
#   POSTGRES: the program's tests use throwaway PostgreSQL servers (korvane_postgres_tests).
#   SHARD_FACTOR: as korvane_add_gtests's, for a program of long tests.
function(korvane_tests name)
  cmake_parse_arguments(ARG "POSTGRES" "SHARD_FACTOR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(file IN LISTS nested)  # a nested folder with its own program
    get_filename_component(folder ${file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${folder}/")
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tests_support platform_foundation_testing
                                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(properties "")
  if(ARG_POSTGRES)
    korvane_postgres_tests(properties)
  endif()
  set(factor "")
  if(ARG_SHARD_FACTOR)
    set(factor SHARD_FACTOR ${ARG_SHARD_FACTOR})
  endif()
  korvane_add_gtests(${name} ${factor}
    PROPERTIES ENVIRONMENT "KORVANE_RESOURCES=${PROJECT_SOURCE_DIR}/resources" ${properties})
endfunction()

# korvane_benchmark(NAME SOURCE [DEPS lib...]): a Google Benchmark program, not run by CI.
function(korvane_benchmark name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source} ${PROJECT_SOURCE_DIR}/bench/wall_clock.hpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

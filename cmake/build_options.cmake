# Compiler and linker options of the whole build: ccache, the linker, the sanitizers and the CI
# build (unity batches and precompiled headers, applied by korvane_finish_targets).

option(KORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KORVANE_UNITY "The CI build: unity batches and precompiled third-party headers" OFF)
if(KORVANE_UNITY)
  set(korvane_default_shards 4)
else()
  set(korvane_default_shards 0)
endif()
set(KORVANE_TEST_SHARDS ${korvane_default_shards} CACHE STRING
    "Processes per test program under CTest (0: one per test; the CI build runs 4)")

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND KORVANE_UNITY)
  # ccache reuses what was compiled with a precompiled header only with this much slack.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
elseif(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# mold, else lld: either links the sanitizer programs many times faster than GNU ld.
include(CheckLinkerFlag)
foreach(linker IN ITEMS mold lld)
  check_linker_flag(CXX -fuse-ld=${linker} KORVANE_HAS_${linker})
  if(KORVANE_HAS_${linker})
    add_link_options(-fuse-ld=${linker})
    break()
  endif()
endforeach()

# Structs give their members defaults, and an aggregate initialised in part is meant to keep
# them: -Wextra's missing-field-initializers would flag each such use.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)
# CI's builds (the sanitizer build in unity batches and the fuzzing build) fail on a warning, which
# in a log nobody reads would pass unseen; a developer's build only prints it.
if(KORVANE_UNITY OR KORVANE_SANITIZE)
  set(korvane_default_werror ON)
else()
  set(korvane_default_werror OFF)
endif()
option(KORVANE_WERROR "Fail the build on a compiler warning (on in CI's builds)"
       ${korvane_default_werror})
if(KORVANE_WERROR)
  add_compile_options(-Werror)
endif()
# Every file compiles with -pthread, as glib's and GoogleTest's flags ask of those that use them,
# so one precompiled header fits every target.
add_compile_options(-pthread)
set(KORVANE_TEST_COMPILE_OPTIONS "")
if(KORVANE_SANITIZE)
  # -O1 runs the code under test several times faster than -O0 and keeps the reports exact: frame
  # pointers and no sibling calls keep every frame in the stack traces, and line tables (-g1) are
  # all the reports read, at a third less compile time than full debug information. The build type
  # stays Debug, so assertions stay on.
  add_compile_options(-O1 -g1 -fno-omit-frame-pointer -fno-optimize-sibling-calls
                      -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  # The test programs' own code (GoogleTest's assertions, fixtures, tables) compiles at -O0: at -O1
  # optimising it took three quarters of a sanitized test batch's compile time, twice the whole
  # batch at -O0, and it is not where the tests spend their time; the code under test keeps -O1.
  set(KORVANE_TEST_COMPILE_OPTIONS -O0)
  # GCC's flow analysis under the sanitizers' instrumentation reports values as maybe
  # uninitialised that are not (inside the standard library's regex and function), as its manual
  # warns; the optimised builds keep the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  add_link_options(-fsanitize=address,undefined)
endif()
if(KORVANE_FUZZ AND KORVANE_SANITIZE)
  # The CI build (.ci/run) builds the fuzz harnesses as libFuzzer programs itself: every file is
  # also instrumented for coverage, so the harnesses link the objects the tests use instead of a
  # second build compiling the libraries again (it took as long as a third of the first). Its
  # flags are the sanitizer build's above; the test programs never call into the coverage hooks'
  # runtime, whose defaults do nothing.
  add_compile_options(-fsanitize=fuzzer-no-link)
elseif(KORVANE_FUZZ)
  # Every library a harness links is instrumented for coverage; the harnesses add libFuzzer.
  # Line tables are all a report reads, at a fraction of the compile time of full debug
  # information; -O1, the usual level for fuzzing, replaces the build type's -O2 and compiles in
  # two thirds of its time.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined -gline-tables-only -O1)
  add_link_options(-fsanitize=address,undefined)
endif()

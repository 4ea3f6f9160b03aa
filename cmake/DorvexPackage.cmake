# dorvex_package(<name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...] [TEST_DEPS <targets>...]
#                [TEST_SUPPORT] [FUZZ_BUDGET] [FUZZ_MUTATIONS <n>])
#
# Declares one package laid out as include/<name_with_underscores>/, src/, tests/:
# - a static library <name> from src/*.cpp, with include/ public;
# - a GoogleTest executable <name>-tests from tests/*.cpp, registered with CTest;
# - a Google Benchmark executable <name>-bench from tests/bench/*.cpp;
# - with FUZZ=ON, one libFuzzer executable per tests/fuzz/*.cpp (<name>-fuzz-<file>);
#   FUZZ_BUDGET links the shared allocation budget into them (fuzz_support.hpp),
#   FUZZ_MUTATIONS sets how many mutations their replay test runs (the
#   driver's default otherwise: for targets whose inputs are cheap);
# - with TEST_SUPPORT, an INTERFACE target <name>-test-support that gives the
#   headers of tests/ to the tests of the packages above (list it in their
#   TEST_DEPS);
# - a <name>-link-check program: an empty main linked with the whole archive
#   against DEPS alone, so an object that needs a package above its own
#   fails to link even where no program happens to pull that object.
set(DORVEX_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(dorvex_package name)
  cmake_parse_arguments(PKG "FUZZ_BUDGET;TEST_SUPPORT" "FUZZ_MUTATIONS" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/src/*.cpp ${dir}/src/*/*.cpp ${dir}/src/*/*/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${dir}/include PRIVATE ${dir}/src)
    target_link_libraries(${name} PUBLIC ${PKG_DEPS} PRIVATE ${PKG_PRIVATE_DEPS})
    add_executable(${name}-link-check ${DORVEX_CMAKE_DIR}/link_check_main.cpp)
    target_link_libraries(${name}-link-check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
    set_target_properties(${name}-link-check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link-check)
    add_test(NAME ${name}-link-check COMMAND ${name}-link-check)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${dir}/include)
    target_link_libraries(${name} INTERFACE ${PKG_DEPS})
  endif()

  if(PKG_TEST_SUPPORT)
    add_library(${name}-test-support INTERFACE)
    target_include_directories(${name}-test-support INTERFACE ${dir}/tests)
    target_link_libraries(${name}-test-support INTERFACE ${name})
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  if(tests)
    add_executable(${name}-tests ${tests})
    target_include_directories(${name}-tests PRIVATE ${dir}/src ${dir}/tests)
    target_link_libraries(${name}-tests PRIVATE ${name} ${PKG_PRIVATE_DEPS} ${PKG_TEST_DEPS}
                          GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_definitions(${name}-tests PRIVATE
      DORVEX_TEST_DATA="${dir}/tests/data" DORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(${name}-tests DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${dir}/tests PROPERTIES TIMEOUT 600)
  endif()

  file(GLOB benches CONFIGURE_DEPENDS ${dir}/tests/bench/*.cpp)
  if(benches AND DORVEX_BENCH)
    add_executable(${name}-bench ${benches})
    target_include_directories(${name}-bench PRIVATE ${dir}/src ${dir}/tests)
    target_link_libraries(${name}-bench PRIVATE ${name} ${PKG_PRIVATE_DEPS} ${PKG_TEST_DEPS}
                          benchmark::benchmark benchmark::benchmark_main)
  endif()

  # Fuzz targets: real libFuzzer binaries with FUZZ=ON; otherwise a replay
  # driver that runs the seed corpus (tests/fuzz/<stem>/) plus a bounded
  # number of deterministic mutations of it, registered as a test.
  file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/tests/fuzz/*.cpp)
  foreach(f ${fuzzers})
    get_filename_component(stem ${f} NAME_WE)
    set(target ${name}-fuzz-${stem})
    if(FUZZ)
      add_executable(${target} ${f})
      target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    else()
      add_executable(${target} ${f} ${DORVEX_CMAKE_DIR}/fuzz_replay_main.cpp)
      add_test(NAME ${target} COMMAND ${target} ${dir}/tests/fuzz/${stem} ${PKG_FUZZ_MUTATIONS})
      set_tests_properties(${target} PROPERTIES TIMEOUT 600)
    endif()
    target_include_directories(${target} PRIVATE ${dir}/src ${dir}/tests ${DORVEX_CMAKE_DIR})
    if(PKG_FUZZ_BUDGET)
      target_sources(${target} PRIVATE ${DORVEX_CMAKE_DIR}/fuzz_memory_budget.cpp)
    endif()
    # Fuzz targets share the tests' helpers, so they get the tests' dependencies.
    target_link_libraries(${target} PRIVATE ${name} ${PKG_PRIVATE_DEPS} ${PKG_TEST_DEPS})
  endforeach()
endfunction()

# dorvex_embed_text(<out_var> <path>): the file's bytes as the body of a C++
# string literal (every byte a \x escape), for data compiled into a package;
# editing the file reconfigures the build.
function(dorvex_embed_text out path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "embedded file ${path} is missing")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

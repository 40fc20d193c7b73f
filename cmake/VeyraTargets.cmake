# Helper functions for the project's targets.

# Restricts a shared library's dynamic symbol table to the given C entry points.
# Everything else, including symbols of static libraries linked into it, stays local.
function(veyra_limit_exports target)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map")
  list(JOIN ARGN ";\n    " symbols)
  file(GENERATE OUTPUT "${script}" CONTENT "{\n  global:\n    ${symbols};\n  local:\n    *;\n};\n")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${script}" "LINKER:--exclude-libs,ALL")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()

# Has a shared library call its own functions, inline and template code among them, instead of
# a copy of the same name that the program or another library defines: a test program's
# unoptimised copies of a header's templates (the JSON parser's) would otherwise take the place
# of the library's optimised ones when the program loads. Data is still bound across the
# process, so static locals, singletons and meta-type ids stay one copy. A function's address
# is then the library's own inside it, which is the one the program sees only when the program
# is position-independent (VeyraBuild links every executable so).
function(veyra_bind_own_functions target)
  target_link_options(${target} PRIVATE "LINKER:-Bsymbolic-functions")
endfunction()

# Precompiles the given outside headers for a target's C++ sources (VEYRA_PCH).
function(veyra_precompile target)
  if(VEYRA_PCH)
    list(TRANSFORM ARGN PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM ARGN APPEND ">")
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# Turns the meta-object compiler off for a target none of whose sources (nor the headers beside
# them, which it would look at too) declares a Qt meta-object: its scan and its compiler run are
# most of a small test program's build otherwise.
function(veyra_moc_only_if_needed target)
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE)
    get_filename_component(folder "${path}" DIRECTORY)
    get_filename_component(stem "${path}" NAME_WE)
    foreach(file IN ITEMS "${path}" "${folder}/${stem}.h")
      if(EXISTS "${file}")
        file(STRINGS "${file}" meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \"[^\"]*moc")
        if(meta)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# A GoogleTest program whose cases CTest discovers when the tests run (not at build time).
# LOCK names a resource outside the test's own folders that its cases share (a folder beside the
# program): CTest then runs no two of them at once.
#   veyra_add_test(name LABEL area SOURCES ... [LIBS ...] [LOCK resource])
function(veyra_add_test name)
  cmake_parse_arguments(T "" "LABEL;LOCK" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "veyra_add_test(${name}): LABEL is required")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE veyra_test_support ${T_LIBS} GTest::gtest GTest::gmock)
  veyra_moc_only_if_needed(${name} ${T_SOURCES})
  if(VEYRA_PCH)
    # One precompiled header for every test program: each is compiled with the same options and
    # definitions as veyra_test_headers (tests/support), whose usage it takes.
    target_link_libraries(${name} PRIVATE veyra_test_headers_usage)
    target_precompile_headers(${name} REUSE_FROM veyra_test_headers)
  endif()
  if(VEYRA_TSAN)
    target_link_libraries(${name} PRIVATE veyra_qt_pool_orders)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  set(T_LOCK_PROPERTY)
  if(T_LOCK)
    set(T_LOCK_PROPERTY RESOURCE_LOCK "${T_LOCK}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ${T_LOCK_PROPERTY})
endfunction()

# A fuzz target: LLVMFuzzerTestOneInput in SOURCES. With VEYRA_FUZZ it links libFuzzer;
# otherwise it links the replay driver and its seed corpus runs as a CTest test.
#   veyra_add_fuzz_target(name LABEL area SOURCES ... [LIBS ...] CORPUS dir)
function(veyra_add_fuzz_target name)
  cmake_parse_arguments(F "" "LABEL;CORPUS" "SOURCES;LIBS" ${ARGN})
  set(target fuzz_${name})
  add_executable(${target} ${F_SOURCES})
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  if(VEYRA_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${target} PRIVATE veyra_fuzz_replay)
    add_test(NAME fuzz_replay.${name} COMMAND ${target} "${F_CORPUS}")
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS "${F_LABEL};fuzz")
  endif()
endfunction()

# A Google Benchmark program. In a build with the tests it is also a CTest test (label bench)
# that runs each of its benchmarks once, on its smallest size (bench/run_smoke), so a benchmark
# that no longer runs fails the suite; its registrations go through bench/support/bench_smoke.h.
function(veyra_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} veyra_bench_support benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  if(VEYRA_BUILD_TESTS)
    add_test(NAME bench_smoke.${name}
      COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/bench/run_smoke" $<TARGET_FILE:${name}>)
    set_tests_properties(bench_smoke.${name} PROPERTIES
      LABELS bench TIMEOUT 180 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VEYRA_BENCH_SMOKE=1")
  endif()
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(veyra_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# Compiles the given sources of a target (paths from the repository's root) on their own in a
# unity build: each defines a file-local name that another source of the target defines too.
function(veyra_unity_alone target)
  if(NOT TARGET ${target})
    return()
  endif()
  list(TRANSFORM ARGN PREPEND "${PROJECT_SOURCE_DIR}/")
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

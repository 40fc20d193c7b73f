# Compiler, output layout and sanitiser settings shared by every target.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Executables are linked position-independent too (-pie), whatever the compiler's default: the
# shared libraries that bind their own functions (veyra_bind_own_functions) rely on it. GCC and
# Clang both take the flag, so it is given, not probed (the probe linked four programs).
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Shared libraries export only what is marked; deliverables add a version script on top.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# LLVM's linker (scripts/setup installs it) links the many sanitised test programs in a fraction
# of the time the default linker takes.
find_program(VEYRA_LLD ld.lld)
if(VEYRA_LLD)
  add_link_options(-fuse-ld=lld)
endif()

find_program(VEYRA_CCACHE ccache)
if(VEYRA_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${VEYRA_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${VEYRA_CCACHE}")
endif()

set(VEYRA_BIN_DIR "${CMAKE_BINARY_DIR}/bin")
set(VEYRA_DATA_DIR "${VEYRA_BIN_DIR}/data")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${VEYRA_BIN_DIR}")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${VEYRA_BIN_DIR}")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")

# Run paths relative to each binary, so build/bin can be moved or copied as a whole.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Warnings as errors, for the trees CI builds (scripts/test, scripts/tsan: clang) and for a GCC
# tree a developer checks a change in (README). The outside headers come from system folders,
# whose warnings the compilers do not show, so only our own code can fail the build. A
# precompiled header that cannot be used costs time, not correctness.
option(VEYRA_WERROR "Make the compiler's warnings errors" OFF)
if(VEYRA_WERROR)
  add_compile_options(-Werror -Wno-error=invalid-pch)
endif()

if(VEYRA_SANITIZE AND VEYRA_TSAN)
  message(FATAL_ERROR "VEYRA_SANITIZE and VEYRA_TSAN cannot be combined")
endif()
if(VEYRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang 14 cannot emit coroutines together with its function-type check ("Cannot represent
    # a difference across sections"); GCC has no such check, so the two compilers check alike.
    add_compile_options(-fno-sanitize=function)
    # The sanitiser's runtime as a shared library, as GCC links it, so both compilers' trees
    # load alike (the runner's own pthread_create finds the sanitiser's either way,
    # runner/app/thread_signal_stack.cpp). The library's folder is not one the loader searches.
    set(asan_runtime_name libclang_rt.asan-x86_64.so)
  else()
    set(asan_runtime_name libasan.so)
  endif()
  # The runtime's path: for the shared link below and for an uninstrumented program that loads
  # an instrumented library (tests/device_info).
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${asan_runtime_name}
    OUTPUT_VARIABLE VEYRA_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    get_filename_component(asan_runtime_folder "${VEYRA_ASAN_RUNTIME}" DIRECTORY)
    add_link_options(-shared-libsan "LINKER:-rpath,${asan_runtime_folder}")
  endif()
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang's line tables alone (-g1) name no function for the stack reader of the logs
  # (libbacktrace, platform/stacktrace); with the subprograms' linkage names they do.
  add_compile_options(-fdebug-info-for-profiling)
endif()
if(VEYRA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

set(CMAKE_AUTOMOC ON)

# Precompiled headers: the outside headers a target's sources share (Qt, the JSON library, the
# coroutines, the test framework) are parsed once for the target, or once for every test program
# (veyra_add_test), instead of once for each batch. -Winvalid-pch says so when one cannot be used.
option(VEYRA_PCH "Precompile the heavy outside headers" ON)
if(VEYRA_PCH)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
endif()

if(VEYRA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 12)
  # In a batch every source is an included file, so a class of one that holds a file-local type
  # reads as a header's class doing so: a warning that says nothing here.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

if(VEYRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VEYRA_FUZZ needs clang (scripts/fuzz sets it)")
  endif()
  # clang 14 cannot emit coroutines instrumented for coverage together with its function-type
  # check ("Cannot represent a difference across sections"); the rest of UBSan stays on.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

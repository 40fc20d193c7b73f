# Every outside library comes from Debian (scripts/setup installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Svg Concurrent Test)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(simdjson REQUIRED)  # the device list, read straight from its bytes
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(LibArchive REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET GLOBAL libqrencode)
pkg_check_modules(INIH REQUIRED IMPORTED_TARGET GLOBAL inih INIReader)
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
if(VEYRA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # Tests and benchmark checks run Python scripts; found once here for every folder. A version
  # manager may put a shell script named python3 first on PATH, which the module's probes would
  # start again and again (most of a configure's time): the interpreter behind it is searched
  # for by its own path.
  if(NOT Python3_EXECUTABLE)
    find_program(VEYRA_PYTHON3_LAUNCHER python3 REQUIRED)
    execute_process(COMMAND "${VEYRA_PYTHON3_LAUNCHER}" -c "import sys; print(sys.executable)"
      OUTPUT_VARIABLE veyra_python3 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(Python3_EXECUTABLE "${veyra_python3}" CACHE FILEPATH "The Python interpreter")
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()
if(VEYRA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

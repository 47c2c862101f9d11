# What a build needs from Debian, looked for when the build is configured. A dependency
# that is missing stops the configuration with the Debian package that brings it, before
# a compiler or linker error can name a header or a library instead. scripts/setup.sh
# installs every package named here (`run` for the program, `test` for the tests and the
# fuzz targets).

# Stops the configuration when `found` is false, naming `what` and its Debian package.
function(tolvane_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} was not found. Install the Debian package ${package}:\n"
      "    apt-get install ${package}\n"
      "(scripts/setup.sh run, or scripts/setup.sh test for the tests, installs everything "
      "a build needs.)")
  endif()
endfunction()

# The package of a compiler command: clang++-14 is clang-14's, clang++ clang's, g++ g++'s.
function(tolvane_compiler_package command language out)
  get_filename_component(name "${command}" NAME)
  string(REGEX MATCH "-[0-9]+$" version "${name}")
  if(name MATCHES "clang")
    set(package clang${version})
  elseif(language STREQUAL "CXX")
    set(package g++${version})
  else()
    set(package gcc${version})
  endif()
  set(${out} ${package} PARENT_SCOPE)
endfunction()

# Before project(): the compilers that a preset, the command line or CC and CXX ask for,
# else the default ones, and the build program of the generator. project() would stop
# without them too, but naming no package.
function(tolvane_check_build_tools)
  foreach(language C CXX)
    set(wanted "${CMAKE_${language}_COMPILER}")
    set(variable CC)
    if(language STREQUAL "CXX")
      set(variable CXX)
    endif()
    if(NOT wanted AND DEFINED ENV{${variable}})
      set(wanted "$ENV{${variable}}")
    endif()
    if(wanted)
      # CC and CXX may carry flags after the compiler.
      separate_arguments(wanted UNIX_COMMAND "${wanted}")
      list(GET wanted 0 wanted)
      find_program(TOLVANE_${language}_COMPILER_FOUND NAMES "${wanted}" NO_CACHE)
    elseif(language STREQUAL "CXX")
      find_program(TOLVANE_${language}_COMPILER_FOUND NAMES c++ g++ clang++ NO_CACHE)
      set(wanted g++)
    else()
      find_program(TOLVANE_${language}_COMPILER_FOUND NAMES cc gcc clang NO_CACHE)
      set(wanted gcc)
    endif()
    tolvane_compiler_package("${wanted}" ${language} package)
    tolvane_require(TOLVANE_${language}_COMPILER_FOUND "The compiler ${wanted}" ${package})
  endforeach()
  if(CMAKE_GENERATOR MATCHES "Makefiles" AND NOT CMAKE_MAKE_PROGRAM)
    find_program(TOLVANE_MAKE_FOUND NAMES gmake make NO_CACHE)
    tolvane_require(TOLVANE_MAKE_FOUND "The build program make" make)
  elseif(CMAKE_GENERATOR STREQUAL "Ninja" AND NOT CMAKE_MAKE_PROGRAM)
    find_program(TOLVANE_NINJA_FOUND NAMES ninja NO_CACHE)
    tolvane_require(TOLVANE_NINJA_FOUND "The build program ninja" ninja-build)
  endif()
endfunction()

# The part of clang that a sanitizer or libFuzzer needs to link: libclang-rt-<version>-dev.
# With `fuzzer`, libFuzzer gives the program its main.
function(tolvane_require_clang_runtime sanitizers what)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=${sanitizers}")
  set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=${sanitizers}")
  set(CMAKE_REQUIRED_QUIET ON)
  set(main "int main() { return 0; }")
  if(sanitizers STREQUAL "fuzzer")
    set(main "")
  endif()
  string(MAKE_C_IDENTIFIER "TOLVANE_LINKS_${sanitizers}" result)
  check_cxx_source_compiles("
    #include <cstddef>
    #include <cstdint>
    extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
    ${main}" ${result})
  string(REGEX MATCH "^[0-9]+" major "${CMAKE_CXX_COMPILER_VERSION}")
  tolvane_require(${result} "${what}" libclang-rt-${major}-dev)
endfunction()

# After project(): the libraries and test frameworks of the parts that are built.
function(tolvane_check_libraries)
  # terminfo's header; its library is looked for where the program is linked.
  find_path(TOLVANE_TERM_H term.h)
  tolvane_require(TOLVANE_TERM_H "The terminfo header of ncurses (term.h)" libncurses-dev)
  # The program writes its JSON with RapidJSON's streaming writer (headers only).
  find_package(RapidJSON CONFIG QUIET)
  tolvane_require(RapidJSON_FOUND "The JSON writer (rapidjson/prettywriter.h)" rapidjson-dev)
  # The tests and the fuzz targets read the JSON back with another library.
  if(TOLVANE_TESTS OR TOLVANE_FUZZ OR TOLVANE_BENCH)
    find_package(nlohmann_json 3 CONFIG QUIET)
    tolvane_require(nlohmann_json_FOUND "The JSON library (nlohmann/json.hpp)" nlohmann-json3-dev)
  endif()
  if(TOLVANE_TESTS)
    find_package(GTest QUIET)
    tolvane_require(GTest_FOUND "GoogleTest" libgtest-dev)
    # GoogleTest's CMake files bring GoogleMock's target along only when it is installed.
    set(gmock_found OFF)
    if(TARGET GTest::gmock)
      set(gmock_found ON)
    endif()
    tolvane_require(gmock_found "GoogleMock" libgmock-dev)
    # The slow disk of the Ctrl-C tests is a FUSE file system.
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_check_modules(FUSE3 QUIET IMPORTED_TARGET GLOBAL fuse3)
    endif()
    tolvane_require(FUSE3_FOUND "The FUSE library (fuse3)" libfuse3-dev)
  endif()
  if(TOLVANE_BENCH)
    find_package(benchmark CONFIG QUIET)
    tolvane_require(benchmark_FOUND "Google Benchmark" libbenchmark-dev)
  endif()
  if(TOLVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "The fuzz targets need clang's libFuzzer, and "
        "${CMAKE_CXX_COMPILER} is no clang: configure them with the fuzz preset "
        "(cmake --preset fuzz), with clang installed (apt-get install clang)")
    endif()
    tolvane_require_clang_runtime(fuzzer "clang's libFuzzer")
  endif()
  if(TOLVANE_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    tolvane_require_clang_runtime(${TOLVANE_SANITIZE} "clang's runtime of ${TOLVANE_SANITIZE}")
  endif()
endfunction()

# Fuzz targets. With QUIBOR_BUILD_FUZZ (clang) each becomes a libFuzzer program fuzz_<name>;
# in every other build each becomes a replay program fuzz_<name>_replay that CTest runs over
# its corpus tests/fuzz-corpus/<name>/ (seeds and every crasher found so far).
find_package(ZLIB REQUIRED)

set(QUIBOR_FUZZ_CORPUS ${PROJECT_SOURCE_DIR}/tests/fuzz-corpus)
set(QUIBOR_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

add_library(quibor_fuzz_support STATIC fuzz_support.cpp)
target_include_directories(quibor_fuzz_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(quibor_fuzz_support PUBLIC quibor_core ZLIB::ZLIB PRIVATE quibor_warnings)

if(QUIBOR_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUIBOR_BUILD_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  # Coverage feedback from our own code; the system libpng is not instrumented.
  foreach(lib quibor_archive quibor_codec quibor_exchange quibor_editor quibor_fuzz_support)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link ${QUIBOR_FUZZ_SANITIZERS})
  endforeach()
endif()

# quibor_add_fuzz_target(name SOURCES ... [LIBS ...])
function(quibor_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(QUIBOR_BUILD_FUZZ)
    set(target fuzz_${name})
    add_executable(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer ${QUIBOR_FUZZ_SANITIZERS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer ${QUIBOR_FUZZ_SANITIZERS})
  else()
    set(target fuzz_${name}_replay)
    add_executable(${target} ${ARG_SOURCES} replay_main.cpp)
    add_test(NAME fuzz_replay_${name} COMMAND ${target} ${QUIBOR_FUZZ_CORPUS}/${name})
  endif()
  target_link_libraries(${target} PRIVATE quibor_fuzz_support ${ARG_LIBS} quibor_warnings)
endfunction()

quibor_add_fuzz_target(archive SOURCES archive_fuzzer.cpp LIBS quibor_editor)
quibor_add_fuzz_target(decode SOURCES decode_fuzzer.cpp)
quibor_add_fuzz_target(png SOURCES png_fuzzer.cpp)
quibor_add_fuzz_target(import SOURCES import_fuzzer.cpp LIBS quibor_editor)
quibor_add_fuzz_target(narc SOURCES narc_fuzzer.cpp)
quibor_add_fuzz_target(rom SOURCES rom_fuzzer.cpp)

# Writes the seed corpus from fixtures built in code: cmake --build <dir> --target fuzz_make_seeds
# then <dir>/bin/fuzz_make_seeds tests/fuzz-corpus
if(NOT QUIBOR_BUILD_FUZZ)
  add_executable(fuzz_make_seeds EXCLUDE_FROM_ALL make_seeds.cpp)
  target_link_libraries(fuzz_make_seeds PRIVATE quibor_fuzz_support quibor_test_support quibor_warnings)
endif()

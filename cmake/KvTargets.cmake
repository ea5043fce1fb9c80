# Helpers shared by the folders: tests, fuzz targets and their corpus replays.

set(KV_LSAN_SUPP ${CMAKE_SOURCE_DIR}/tests/lsan.supp)
# intercept_tls_get_addr=0: the leak checker of GCC 12 now and then takes a block of
# dynamic thread-local storage for one of an older glibc, scans a range that is not
# there and dies in its tracer at exit ("Tracer caught signal 11"), depending only on
# where the blocks happen to lie; with it off, that storage is not scanned.
set(KV_TEST_ENV
  "LSAN_OPTIONS=suppressions=${KV_LSAN_SUPP}:print_suppressions=0"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# kv_add_test(name SOURCES ... LIBS ... [ENV ...] [FIXTURES ...] [TIMEOUT s])
function(kv_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV;FIXTURES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt5::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${KV_TEST_ENV};${T_ENV}" TIMEOUT ${T_TIMEOUT})
  if(T_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
endfunction()

# kv_add_fuzz(name SOURCES ... LIBS ... CORPUS dir)
# With KV_FUZZ (clang) a libFuzzer binary <name>; always a replay binary <name>_replay
# whose test feeds every file of the seed corpus through the same entry point.
function(kv_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name}_replay ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
  add_test(NAME ${name}_replay COMMAND ${name}_replay ${F_CORPUS})
  set_tests_properties(${name}_replay PROPERTIES ENVIRONMENT "${KV_TEST_ENV}" TIMEOUT 300)
  if(KV_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()

# With KV_FUZZ every static library of ours is built with coverage for libFuzzer
# (-fsanitize=fuzzer-no-link), so that a target is guided by the edges of the code
# it reaches and not only by its harness's. Call once, after every folder is added.
function(kv_fuzz_instrument_libraries dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kv_fuzz_instrument_libraries(${sub})
  endforeach()
endfunction()

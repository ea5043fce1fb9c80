# The program log against a radio that keeps toggling its ready bit: the main window
# with a simulated radio port behind a terminal channel (and the simulated controller,
# unplugged, in place of libusb).
if(NOT TARGET radioportsim)
  include(${CMAKE_SOURCE_DIR}/tests/sim/radioport.cmake)
endif()
if(NOT TARGET v612sim)
  include(${CMAKE_SOURCE_DIR}/tests/sim/v612.cmake)
endif()
add_executable(bench_log ${CMAKE_CURRENT_LIST_DIR}/bench_log.cpp)
target_include_directories(bench_log PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_log PRIVATE kv612_app kv612_link radioportsim v612sim benchmark::benchmark)

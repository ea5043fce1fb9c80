# The link's jobs against the simulated controller (which stands in for libusb).
if(NOT TARGET v612sim)
  include(${CMAKE_SOURCE_DIR}/tests/sim/v612.cmake)
endif()
add_executable(bench_link ${CMAKE_CURRENT_LIST_DIR}/bench_link.cpp)
target_link_libraries(bench_link PRIVATE kv612_link v612sim benchmark::benchmark)
target_include_directories(bench_link PRIVATE ${CMAKE_SOURCE_DIR}/tests)

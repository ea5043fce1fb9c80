# Added latency of received audio over real UDP into the null sink (needs the
# private PulseAudio running; see the head of bench_rxlatency.cpp).
if(NOT TARGET radioportsim)
  include(${CMAKE_SOURCE_DIR}/tests/sim/radioport.cmake)
endif()
add_executable(bench_rxlatency ${CMAKE_CURRENT_LIST_DIR}/bench_rxlatency.cpp)
target_include_directories(bench_rxlatency PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_rxlatency PRIVATE kv612_terminal_engine radioportsim Qt5::Network Qt5::Test
  benchmark::benchmark)

# Records per second the trace windows take, and their memory over an hour of records.
if(NOT TARGET radioportsim)
  include(${CMAKE_SOURCE_DIR}/tests/sim/radioport.cmake)
endif()
add_executable(bench_trace ${CMAKE_CURRENT_LIST_DIR}/bench_trace.cpp)
target_include_directories(bench_trace PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_trace PRIVATE kv612_monitor radioportsim Qt5::Network benchmark::benchmark)

# Soak of the terminal dock: eight channels against simulated radio ports, started
# and stopped at random (see the head of bench_dock.cpp).
if(NOT TARGET radioportsim)
  include(${CMAKE_SOURCE_DIR}/tests/sim/radioport.cmake)
endif()
add_executable(bench_dock ${CMAKE_CURRENT_LIST_DIR}/bench_dock.cpp)
target_include_directories(bench_dock PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_dock PRIVATE kv612_terminal_panels radioportsim Qt5::Network benchmark::benchmark)

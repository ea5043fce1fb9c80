# The simulated radio port as a program of its own, for trying the terminal by hand
# (scripts/run --sim): it writes the terminal configuration that points a channel at it.
add_executable(radioportsim_demo ${CMAKE_CURRENT_LIST_DIR}/radioport_demo.cpp)
target_link_libraries(radioportsim_demo PRIVATE radioportsim kv612_config Qt5::Test)
target_include_directories(radioportsim_demo PRIVATE ${CMAKE_SOURCE_DIR}/tests)

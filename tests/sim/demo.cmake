# The simulated radio ports as a program of their own, for trying the terminal by hand
# (scripts/run --sim): one radio of each kind of front, and the terminal configuration
# whose channels 1 to 4 point at them. It touches no sound system: no audio library.
add_executable(radioportsim_demo ${CMAKE_CURRENT_LIST_DIR}/radioport_demo.cpp)
target_link_libraries(radioportsim_demo PRIVATE radioportsim kv612_config Qt5::Network)

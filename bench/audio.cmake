add_executable(bench_audio ${CMAKE_CURRENT_LIST_DIR}/bench_audio.cpp)
target_include_directories(bench_audio PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_audio PRIVATE kv612_terminal_engine benchmark::benchmark)

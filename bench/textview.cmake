# What a batch of lines costs the trace views and the program log, filling and full.
add_executable(bench_textview ${CMAKE_CURRENT_LIST_DIR}/bench_textview.cpp
  ${CMAKE_SOURCE_DIR}/app/CLogEdit.h ${CMAKE_SOURCE_DIR}/app/CLogEdit.cpp)
target_link_libraries(bench_textview PRIVATE kv612_widgets benchmark::benchmark)

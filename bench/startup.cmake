# Start-up to the shown main window with eight channels on named sound devices, beside
# a bare Qt main window with two docks, each in a fresh process (see bench_startup.cpp).
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE kv612_app kv612_link PkgConfig::LIBUSB PkgConfig::LIBUDEV
  benchmark::benchmark)
target_include_directories(bench_startup PRIVATE ${CMAKE_SOURCE_DIR}/tests)

# Records from the controller through the statistics windows' pages, and trace records
# through the trace lines.
kv_add_fuzz(fuzz_monitor SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_monitor.cpp LIBS kv612_monitor
            CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_monitor)

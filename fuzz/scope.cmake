# The oscilloscope's rules over monitor records (samples and sweep).
kv_add_fuzz(fuzz_scope SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_scope.cpp LIBS kv612_monitor
            CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_scope)
# The oscilloscope window itself on its monitor ring, with the operator's controls.
kv_add_fuzz(fuzz_scope_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_scope_window.cpp LIBS kv612_monitor
            CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_scope_window)

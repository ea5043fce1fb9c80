# XCMP and text-message records from a radio into each kind of front panel.
kv_add_fuzz(fuzz_panel_xcmp SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_panel_xcmp.cpp LIBS kv612_terminal_panels
            CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_panel_xcmp)

# The XCMP and text-message codecs against hand-written radio messages and frames.
kv_add_test(tst_xcmp SOURCES tst_xcmp.cpp LIBS kv612_terminal_engine TIMEOUT 60)
kv_add_test(tst_tms SOURCES tst_tms.cpp LIBS kv612_terminal_engine TIMEOUT 60)

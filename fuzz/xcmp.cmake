# The decoders of the XCMP and text-message codecs.
kv_add_fuzz(fuzz_xcmp SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_xcmp.cpp LIBS kv612_terminal_engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_xcmp)
kv_add_fuzz(fuzz_tms SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_tms.cpp LIBS kv612_terminal_engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_tms)

# The rules of the radio's display texts (escape sequences, runs and icons).
kv_add_fuzz(fuzz_disp SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_disp.cpp LIBS kv612_disp_parse
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_disp)

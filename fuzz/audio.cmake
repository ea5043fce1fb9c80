# Received audio payloads and records (framed linear, G.711, the engine's receive ring).
kv_add_fuzz(fuzz_vocdec SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vocdec.cpp LIBS kv612_terminal_engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/vocdec)

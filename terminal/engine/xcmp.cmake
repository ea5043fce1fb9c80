# The XCMP codec and the text-message codec of the radio panels.
target_sources(kv612_terminal_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TXcmpQueue.h
  ${CMAKE_CURRENT_LIST_DIR}/TXcmpRec.h
  ${CMAKE_CURRENT_LIST_DIR}/TXcmp.h ${CMAKE_CURRENT_LIST_DIR}/TXcmp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TTmsRec.h
  ${CMAKE_CURRENT_LIST_DIR}/TTms.h ${CMAKE_CURRENT_LIST_DIR}/TTms.cpp)

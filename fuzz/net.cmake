# The network engine's parsers of outside data: RTP/RTCP datagrams and the XCMP
# byte stream of a radio-port link.
kv_add_fuzz(fuzz_net_datagram SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_net_datagram.cpp
  LIBS kv612_terminal_engine CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_net_datagram)
kv_add_fuzz(fuzz_net_xcmp SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_net_xcmp.cpp
  LIBS kv612_terminal_engine CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_net_xcmp)
# Vendor broadcasts through the XCMP codec into the engine's rtpDst.
kv_add_fuzz(fuzz_net_rtpdst SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_net_rtpdst.cpp
  LIBS kv612_terminal_engine CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_net_rtpdst)
# A terminal record that passes the file check, into both engines.
kv_add_fuzz(fuzz_term_record SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_term_record.cpp
  LIBS kv612_terminal_engine CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_term_record)

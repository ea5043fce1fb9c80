# The network engine's parsers of outside data: RTP/RTCP datagrams and the XCMP
# byte stream of a radio-port link.
kv_add_fuzz(fuzz_net_datagram SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_net_datagram.cpp
  LIBS kv612_terminal_engine CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_net_datagram)
kv_add_fuzz(fuzz_net_xcmp SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_net_xcmp.cpp
  LIBS kv612_terminal_engine CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_net_xcmp)

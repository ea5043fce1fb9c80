# The network engine: XCMP links over TCP, RTP/RTCP service streams over UDP,
# reports and traces.
target_sources(kv612_terminal_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TNetClock.h
  ${CMAKE_CURRENT_LIST_DIR}/TNetClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TNetKeepAlive.h
  ${CMAKE_CURRENT_LIST_DIR}/TNetKeepAlive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TNetStream.h
  ${CMAKE_CURRENT_LIST_DIR}/TNetStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TNetTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/TNetTrcRec.h
  ${CMAKE_CURRENT_LIST_DIR}/TNetTrcRec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TNetXcmpFrame.h
  ${CMAKE_CURRENT_LIST_DIR}/TNetXcmpFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TThreadNet.h
  ${CMAKE_CURRENT_LIST_DIR}/TThreadNet.cpp)

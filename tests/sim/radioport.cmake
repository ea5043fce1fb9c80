# The simulated radio port of a controller on 127.0.0.1: XCMP over TCP with its
# length-prefixed framing, RTP/RTCP over UDP from the ports it names; and a radio
# behind such a port that answers what a front asks for, and echoes what it is sent
# while keyed.
#   radioportsim   static library for the terminal's network tests and the demo
set(RADIOPORTSIM_DIR ${CMAKE_CURRENT_LIST_DIR}/radioport)
add_library(radioportsim STATIC ${RADIOPORTSIM_DIR}/SimRadioPort.h ${RADIOPORTSIM_DIR}/SimRadioPort.cpp
  ${RADIOPORTSIM_DIR}/SimRadio.h ${RADIOPORTSIM_DIR}/SimRadio.cpp ${RADIOPORTSIM_DIR}/SimEcho.h
  ${RADIOPORTSIM_DIR}/SimEcho.cpp ${RADIOPORTSIM_DIR}/SimWire.h)
target_include_directories(radioportsim PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(radioportsim PUBLIC Qt5::Core Qt5::Network)

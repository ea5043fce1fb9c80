# The audio engine: payload coders, jitter buffer, tone generator, level meter, voice switch.
target_sources(kv612_terminal_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VocRate.h ${CMAKE_CURRENT_LIST_DIR}/VocRate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/G711.h ${CMAKE_CURRENT_LIST_DIR}/G711.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TVocBits.h
  ${CMAKE_CURRENT_LIST_DIR}/TVocDec.h ${CMAKE_CURRENT_LIST_DIR}/TVocDec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TVocEnc.h ${CMAKE_CURRENT_LIST_DIR}/TVocEnc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TVocJBuf.h ${CMAKE_CURRENT_LIST_DIR}/TVocJBuf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TVocGen.h ${CMAKE_CURRENT_LIST_DIR}/TVocGen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TRms.h ${CMAKE_CURRENT_LIST_DIR}/TRms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TVocVox.h ${CMAKE_CURRENT_LIST_DIR}/TVocVox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TThreadAud.h ${CMAKE_CURRENT_LIST_DIR}/TThreadAud.cpp)

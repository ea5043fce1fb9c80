# The audio engine: the sound thread's devices (TAudSound and its outputs and input), payload coders, jitter buffer, tone generator, level meter, voice switch.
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
  ${CMAKE_CURRENT_LIST_DIR}/TAudDevices.h ${CMAKE_CURRENT_LIST_DIR}/TAudDevices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TAudServer.h ${CMAKE_CURRENT_LIST_DIR}/TAudServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TAlsaGuard.h ${CMAKE_CURRENT_LIST_DIR}/TAlsaGuard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TPulseGuard.h ${CMAKE_CURRENT_LIST_DIR}/TPulseGuard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TAudFrames.h ${CMAKE_CURRENT_LIST_DIR}/TAudFrames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TAudOutDev.h ${CMAKE_CURRENT_LIST_DIR}/TAudOutDev.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TAudInpDev.h ${CMAKE_CURRENT_LIST_DIR}/TAudInpDev.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TAudSound.h ${CMAKE_CURRENT_LIST_DIR}/TAudSound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TThreadAud.h ${CMAKE_CURRENT_LIST_DIR}/TThreadAud.cpp)
# The sound server asked for a device before one of its devices is started.
target_link_libraries(kv612_terminal_engine PRIVATE PkgConfig::LIBPULSE)
# A program with the audio engine exports its guards of libasound's snd_pcm_prepare and
# snd_pcm_open and of libpulse's pa_threaded_mainloop_free, so that the toolkit's sound
# plugins, loaded later, find them first (see TAlsaGuard.h, TPulseGuard.h).
target_link_libraries(kv612_terminal_engine PUBLIC ${CMAKE_DL_LIBS})
target_link_options(kv612_terminal_engine INTERFACE -Wl,--export-dynamic-symbol=snd_pcm_prepare
  -Wl,--export-dynamic-symbol=snd_pcm_open -Wl,--export-dynamic-symbol=pa_threaded_mainloop_free
  -Wl,--export-dynamic-symbol=pa_threaded_mainloop_lock -Wl,--export-dynamic-symbol=pa_threaded_mainloop_unlock)

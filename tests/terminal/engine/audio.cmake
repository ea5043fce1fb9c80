# Audio engine: coders, jitter buffer and tone generator, level meter and voice
# switch, and the whole engine on the private PulseAudio null sink.
kv_add_test(tst_voccoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_voccoder.cpp LIBS kv612_terminal_engine)
kv_add_test(tst_vocjbuf SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vocjbuf.cpp LIBS kv612_terminal_engine)
kv_add_test(tst_vocvox SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vocvox.cpp LIBS kv612_terminal_engine)
kv_add_test(tst_audioengine SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audioengine.cpp LIBS kv612_terminal_engine
  FIXTURES pulse ENV ${KV_PULSE_ENV} TIMEOUT 120)
# Qt's ALSA audio plugin pulls in libasound by dlopen, and its thread-local
# block then lives in dynamic TLS, which LeakSanitizer's exit scan of the main
# thread trips over (its tracer crashes). Linked from the start, libasound's
# TLS is static and the scan is clean.
find_library(KV_ALSA_LIB NAMES asound libasound.so.2)
if(KV_ALSA_LIB)
  target_link_options(tst_audioengine PRIVATE -Wl,--no-as-needed ${KV_ALSA_LIB} -Wl,--as-needed)
endif()
# The recording is compared sample for sample: nothing else may play into the sink meanwhile.
set_tests_properties(tst_audioengine PROPERTIES RESOURCE_LOCK vsink)
# Received audio from a real UDP socket through both engines to the null sink.
kv_add_test(tst_rxplay SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rxplay.cpp ${CMAKE_CURRENT_LIST_DIR}/RxRig.h
  LIBS kv612_terminal_engine radioportsim Qt5::Network FIXTURES pulse ENV ${KV_PULSE_ENV} TIMEOUT 180)
if(KV_ALSA_LIB)
  target_link_options(tst_rxplay PRIVATE -Wl,--no-as-needed ${KV_ALSA_LIB} -Wl,--as-needed)
endif()
set_tests_properties(tst_rxplay PROPERTIES RESOURCE_LOCK vsink)
# The GUI thread held up while eight outputs and the microphone play on the null sink.
kv_add_test(tst_audbusy SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audbusy.cpp ${CMAKE_CURRENT_LIST_DIR}/AudFeed.h
  LIBS kv612_terminal_engine FIXTURES pulse ENV ${KV_PULSE_ENV} TIMEOUT 120)
if(KV_ALSA_LIB)
  target_link_options(tst_audbusy PRIVATE -Wl,--no-as-needed ${KV_ALSA_LIB} -Wl,--as-needed)
endif()
set_tests_properties(tst_audbusy PROPERTIES RESOURCE_LOCK vsink)
# The sound server's devices, on servers of the test's own (one per entry, so that they run
# side by side): one device disturbed beside the others, the server lost in every way (the
# losses of 10 s and of a minute each an entry of their own), a main loop held, the lists,
# "default" following the server's default, the exit; the same binary on a private PipeWire
# in sound.cmake. The console kept readable as the program does.
kv_add_test(tst_sndserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sndserver.cpp ${CMAKE_SOURCE_DIR}/app/TConsoleQuiet.cpp
  LIBS kv612_terminal_engine TIMEOUT 300)
target_compile_definitions(tst_sndserver PRIVATE KV_SCRIPTS_DIR="${CMAKE_SOURCE_DIR}/scripts")
if(KV_ALSA_LIB)
  target_link_options(tst_sndserver PRIVATE -Wl,--no-as-needed ${KV_ALSA_LIB} -Wl,--as-needed)
endif()
set(KV_SND_DIRS)
foreach(entry "tst_sndserver;;;;300;" "tst_sndserver_loss10;loss;10;;300;" "tst_sndserver_loss60;loss;60;;400;"
    "tst_sndserver_heldgone;heldLoop;;gone;120;" "tst_sndserver_late;lateServer;;;120;late"
    "tst_sndserver_dropin;dropIn;;;120;dropin")
  list(GET entry 0 name)
  list(GET entry 1 fn)
  list(GET entry 2 away)
  list(GET entry 3 held)
  list(GET entry 4 limit)
  list(GET entry 5 mode)
  set(dir ${CMAKE_BINARY_DIR}/pulse-${name}-runtime)
  list(APPEND KV_SND_DIRS ${dir})
  if(NOT name STREQUAL "tst_sndserver")
    add_test(NAME ${name} COMMAND tst_sndserver ${fn})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${limit} FIXTURES_REQUIRED sndserver_pa ENVIRONMENT
    "${KV_TEST_ENV};PULSE_SERVER=unix:${dir}/pulse/native;XDG_RUNTIME_DIR=${dir};KV_SND_AWAY=${away};KV_SND_HELD=${held};KV_SND_MODE=${mode}")
endforeach()
# A server a failed run left behind does not outlive the suite.
add_test(NAME tst_sndserver_stop COMMAND sh -c "for d in \"$@\"; do \"$0\" \"$d\"; done"
  ${CMAKE_SOURCE_DIR}/scripts/pa-stop.sh ${KV_SND_DIRS})
set_tests_properties(tst_sndserver_stop PROPERTIES FIXTURES_CLEANUP sndserver_pa TIMEOUT 60)

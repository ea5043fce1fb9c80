# Audio engine: coders, jitter buffer and tone generator, level meter and voice
# switch, and the whole engine on the private PulseAudio null sink.
kv_add_test(tst_voccoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_voccoder.cpp LIBS kv612_terminal_engine)
kv_add_test(tst_vocjbuf SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vocjbuf.cpp LIBS kv612_terminal_engine)
kv_add_test(tst_vocvox SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vocvox.cpp LIBS kv612_terminal_engine)
kv_add_test(tst_audserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audserver.cpp LIBS kv612_terminal_engine)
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
# Most tests on servers of their own keep the console readable as the program does: the
# sound libraries' floods of a lost server summed up, the test's own lines all there.
set(KV_QUIET_SRC ${CMAKE_SOURCE_DIR}/app/TConsoleQuiet.cpp)
# The sound server stopped, restarted and paused under the engine: a server of the test's
# own, which it starts and ends itself; ALSA's "default" goes through it too.
# Freed memory is filled, so that an object of the toolkit's used after the toolkit freed it
# (inside the toolkit, where the address checker does not look) crashes as in a release build.
set(KV_PA_RESTART_DIR ${CMAKE_BINARY_DIR}/pulse-restart-runtime)
set(KV_RESTART_ASAN
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0:max_free_fill_size=65536:free_fill_byte=190")
kv_add_test(tst_audrestart SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audrestart.cpp ${CMAKE_CURRENT_LIST_DIR}/PulseRig.h ${KV_QUIET_SRC}
  LIBS kv612_terminal_engine
  ENV "PULSE_SERVER=unix:${KV_PA_RESTART_DIR}/pulse/native" "XDG_RUNTIME_DIR=${KV_PA_RESTART_DIR}" ${KV_RESTART_ASAN}
  TIMEOUT 300)
# A server away for longer than the toolkit's one try to connect again leaves its backend
# without a server for the rest of the process, and one away for 2 s may, on a loaded
# machine: those rows run each in a process of its own, on a server of its own, beside the
# rest (the longest: a minute away, then ten seconds until the devices it cannot open are
# given up).
foreach(away 2 10 60)
  set(dir ${CMAKE_BINARY_DIR}/pulse-restart-${away}s-runtime)
  add_test(NAME tst_audrestart_${away}s COMMAND tst_audrestart "comeBack:back after ${away} s")
  set_tests_properties(tst_audrestart_${away}s PROPERTIES TIMEOUT 240 ENVIRONMENT
    "${KV_TEST_ENV};PULSE_SERVER=unix:${dir}/pulse/native;XDG_RUNTIME_DIR=${dir};${KV_RESTART_ASAN}")
endforeach()
# The exit with the server gone, likewise in a process of its own.
set(dir ${CMAKE_BINARY_DIR}/pulse-restart-gone-runtime)
add_test(NAME tst_audrestart_gone COMMAND tst_audrestart "exits:server gone, devices closed")
set_tests_properties(tst_audrestart_gone PROPERTIES TIMEOUT 240 ENVIRONMENT
  "${KV_TEST_ENV};PULSE_SERVER=unix:${dir}/pulse/native;XDG_RUNTIME_DIR=${dir};${KV_RESTART_ASAN}")
target_compile_definitions(tst_audrestart PRIVATE KV_SCRIPTS_DIR="${CMAKE_SOURCE_DIR}/scripts")
if(KV_ALSA_LIB)
  target_link_options(tst_audrestart PRIVATE -Wl,--no-as-needed ${KV_ALSA_LIB} -Wl,--as-needed)
endif()
# Eight outputs and the microphone on ALSA's devices, which play into the same sink, on a
# server of the test's own: it moves the server's default and takes a sink away.
set(KV_PA_ALSA_DIR ${CMAKE_BINARY_DIR}/pulse-alsa-runtime)
kv_add_test(tst_audalsa SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audalsa.cpp ${CMAKE_CURRENT_LIST_DIR}/PulseRig.h
  LIBS kv612_terminal_engine
  ENV "PULSE_SERVER=unix:${KV_PA_ALSA_DIR}/pulse/native" "XDG_RUNTIME_DIR=${KV_PA_ALSA_DIR}" TIMEOUT 180)
target_compile_definitions(tst_audalsa PRIVATE KV_SCRIPTS_DIR="${CMAKE_SOURCE_DIR}/scripts")
if(KV_ALSA_LIB)
  target_link_options(tst_audalsa PRIVATE -Wl,--no-as-needed ${KV_ALSA_LIB} -Wl,--as-needed)
endif()
set_tests_properties(tst_audalsa PROPERTIES RESOURCE_LOCK vsink)
# The window never waits on the sound server: the server stopped, its sink suspended, a
# record loaded meanwhile, on each backend; the server's questions and its watch; an
# underrun beside a suspended sink; a fresh sink; on a server of its own.
set(KV_PA_STALL_DIR ${CMAKE_BINARY_DIR}/pulse-stall-runtime)
kv_add_test(tst_audstall SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audstall.cpp ${CMAKE_CURRENT_LIST_DIR}/PulseRig.h ${KV_QUIET_SRC}
  LIBS kv612_terminal_engine
  ENV "PULSE_SERVER=unix:${KV_PA_STALL_DIR}/pulse/native" "XDG_RUNTIME_DIR=${KV_PA_STALL_DIR}" TIMEOUT 300)
target_compile_definitions(tst_audstall PRIVATE KV_SCRIPTS_DIR="${CMAKE_SOURCE_DIR}/scripts")
# Eight outputs and the microphone held to their pace: not beside the other tests that are.
set_tests_properties(tst_audstall PROPERTIES RESOURCE_LOCK vsink)
if(KV_ALSA_LIB)
  target_link_options(tst_audstall PRIVATE -Wl,--no-as-needed ${KV_ALSA_LIB} -Wl,--as-needed)
endif()
# No device waits on another's work: the lists, a channel's settings, a record's openings,
# a device's thread held in a call, settings for a held device; on a server of its own.
set(KV_PA_APART_DIR ${CMAKE_BINARY_DIR}/pulse-apart-runtime)
kv_add_test(tst_audapart SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audapart.cpp ${CMAKE_CURRENT_LIST_DIR}/PulseRig.h ${KV_QUIET_SRC}
  ${CMAKE_CURRENT_LIST_DIR}/AudFeed.h LIBS kv612_terminal_engine
  ENV "PULSE_SERVER=unix:${KV_PA_APART_DIR}/pulse/native" "XDG_RUNTIME_DIR=${KV_PA_APART_DIR}" TIMEOUT 300)
target_compile_definitions(tst_audapart PRIVATE KV_SCRIPTS_DIR="${CMAKE_SOURCE_DIR}/scripts")
set_tests_properties(tst_audapart PROPERTIES RESOURCE_LOCK vsink)
if(KV_ALSA_LIB)
  target_link_options(tst_audapart PRIVATE -Wl,--no-as-needed ${KV_ALSA_LIB} -Wl,--as-needed)
endif()

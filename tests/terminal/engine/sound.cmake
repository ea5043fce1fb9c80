# The sound layer's tests.

# --- A private PipeWire per test.
# kv_add_pipewire_test(NAME <ctest name> COMMAND <test binary or program> [ARGS ...] [TIMEOUT s])
# Runs the command against a PipeWire of its own (scripts/with-pipewire.sh: started before,
# stopped after, whatever the command's end), in a folder of the build named after the test,
# so that such tests run side by side. The command finds the server through XDG_RUNTIME_DIR
# and PULSE_SERVER; a command that is a target of the build is given by its target name.
function(kv_add_pipewire_test)
  cmake_parse_arguments(P "" "NAME;COMMAND;TIMEOUT" "ARGS" ${ARGN})
  if(NOT P_NAME OR NOT P_COMMAND)
    message(FATAL_ERROR "kv_add_pipewire_test: NAME and COMMAND are needed")
  endif()
  if(NOT P_TIMEOUT)
    set(P_TIMEOUT 300)
  endif()
  set(cmd ${P_COMMAND})
  if(TARGET ${P_COMMAND})
    set(cmd $<TARGET_FILE:${P_COMMAND}>)
  endif()
  add_test(NAME ${P_NAME} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-pipewire.sh
    ${CMAKE_BINARY_DIR}/pipewire-${P_NAME}-runtime -- ${cmd} ${P_ARGS})
  set_tests_properties(${P_NAME} PROPERTIES ENVIRONMENT "${KV_TEST_ENV}" TIMEOUT ${P_TIMEOUT})
endfunction()
# The private PipeWire itself: PipeWire's PulseAudio server, on the test's own socket, with
# the two null sinks.
kv_add_pipewire_test(NAME pipewire_smoke COMMAND ${CMAKE_CURRENT_LIST_DIR}/pipewire_smoke.sh TIMEOUT 60)
# --- end of the private PipeWire

# --- Real-time scheduling of the sound thread, directly and through rtkit (a stand-in on a
# --- private bus); built from its own source, which needs QtDBus alone.
kv_add_test(tst_sndrealtime SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sndrealtime.cpp
  ${CMAKE_SOURCE_DIR}/terminal/engine/sound/TSndRealtime.h ${CMAKE_SOURCE_DIR}/terminal/engine/sound/TSndRealtime.cpp
  LIBS Qt5::DBus Qt5::Core TIMEOUT 60)
target_include_directories(tst_sndrealtime PRIVATE ${CMAKE_SOURCE_DIR})
# --- end of tst_sndrealtime

# --- The sound server's devices on a private PipeWire: tst_sndserver (audio.cmake) with the
# --- cases that server supports, its own rows chosen by the test from the server's name.
kv_add_pipewire_test(NAME tst_sndserver_pw COMMAND tst_sndserver
  ARGS apart loss heldLoop guardLate programStopped suspended lists followsDefault TIMEOUT 400)
# --- end of tst_sndserver_pw

# --- ALSA's own devices without a sound server: file devices of ALSA's in the test's own
# --- configuration, the server's socket named where none is; the test makes these conditions
# --- itself (AlsaRig.h), whatever the environment it is started in.
kv_add_test(tst_sndalsa SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sndalsa.cpp ${CMAKE_CURRENT_LIST_DIR}/AlsaRig.h
  LIBS kv612_terminal_engine TIMEOUT 120)
if(KV_ALSA_LIB)
  target_link_options(tst_sndalsa PRIVATE -Wl,--no-as-needed ${KV_ALSA_LIB} -Wl,--as-needed)
endif()
# --- end of tst_sndalsa

# --- The program before its sound server, on a machine set up for one (ALSA lists the server's
# --- plugin device), no server answering: the test's own conditions, as tst_sndalsa's.
kv_add_test(tst_sndlateserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sndlateserver.cpp ${CMAKE_CURRENT_LIST_DIR}/AlsaRig.h
  LIBS kv612_terminal_engine TIMEOUT 60)
if(KV_ALSA_LIB)
  target_link_options(tst_sndlateserver PRIVATE -Wl,--no-as-needed ${KV_ALSA_LIB} -Wl,--as-needed)
endif()
# --- end of tst_sndlateserver

# --- The toolkit's audio plugins as the sound layer loads them: on a PulseAudio server the
# --- test starts, ends and starts again in its own folder; with plugin folders of the
# --- test's own in place of the toolkit's (the ALSA plugin alone, or none), no server.
set(KV_AUDPLUGINS_PA ${CMAKE_BINARY_DIR}/pulse-tst_audplugins-runtime)
kv_add_test(tst_audplugins SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audplugins.cpp LIBS kv612_terminal_engine TIMEOUT 180
  ENV "PULSE_SERVER=unix:${KV_AUDPLUGINS_PA}/pulse/native" "XDG_RUNTIME_DIR=${KV_AUDPLUGINS_PA}")
target_compile_definitions(tst_audplugins PRIVATE KV_SCRIPTS_DIR="${CMAKE_SOURCE_DIR}/scripts")
if(KV_ALSA_LIB)
  target_link_options(tst_audplugins PRIVATE -Wl,--no-as-needed ${KV_ALSA_LIB} -Wl,--as-needed)
endif()
add_test(NAME tst_audplugins_stop COMMAND ${CMAKE_SOURCE_DIR}/scripts/pa-stop.sh ${KV_AUDPLUGINS_PA})
set_tests_properties(tst_audplugins_stop PROPERTIES FIXTURES_CLEANUP audplugins_pa TIMEOUT 60)
set_tests_properties(tst_audplugins PROPERTIES FIXTURES_REQUIRED audplugins_pa)
foreach(f alsa none)
  add_test(NAME tst_audplugins_${f} COMMAND tst_audplugins alsaListedAlone)
  set_tests_properties(tst_audplugins_${f} PROPERTIES TIMEOUT 60 ENVIRONMENT
    "${KV_TEST_ENV};KV_PLUGIN_FOLDERS=${f};PULSE_SERVER=unix:${CMAKE_BINARY_DIR}/no-sound-server/native;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/no-sound-server")
endforeach()
# --- end of tst_audplugins

# --- The device lists at the end of the process (a list held inside ALSA's configuration,
# --- read from a named pipe, when the application goes); no sound server.
kv_add_test(tst_audlists_exit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audlists_exit.cpp LIBS kv612_terminal_engine
  TIMEOUT 120 ENV "PULSE_SERVER=unix:${CMAKE_BINARY_DIR}/no-sound-server/native"
  "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/no-sound-server")
# --- end of tst_audlists_exit

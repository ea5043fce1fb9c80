# The front panels and the group window, driven through their rings.
kv_add_test(tst_panel_fronts SOURCES tst_panel_fronts.cpp PanelRig.h LIBS kv612_terminal_panels
  ENV ${KV_GALLERY_ENV} TIMEOUT 120)
kv_add_test(tst_panel_group SOURCES tst_panel_group.cpp LIBS kv612_terminal_panels TIMEOUT 60)
# The dock with both engines against simulated radio ports (real sockets on 127.0.0.1).
kv_add_test(tst_term_dock SOURCES tst_term_dock.cpp PanelRig.h LIBS kv612_terminal_panels radioportsim Qt5::Network
  TIMEOUT 180)
# The dock's sound on the private PulseAudio null sink.
kv_add_test(tst_term_dock_audio SOURCES tst_term_dock_audio.cpp PanelRig.h LIBS kv612_terminal_panels radioportsim
  Qt5::Network FIXTURES pulse ENV ${KV_PULSE_ENV} TIMEOUT 180)
find_library(KV_ALSA_LIB NAMES asound libasound.so.2)
if(KV_ALSA_LIB)
  target_link_options(tst_term_dock_audio PRIVATE -Wl,--no-as-needed ${KV_ALSA_LIB} -Wl,--as-needed)
endif()
set_tests_properties(tst_term_dock_audio PROPERTIES RESOURCE_LOCK vsink)

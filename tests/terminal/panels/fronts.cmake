# The front panels and the group window, driven through their rings.
kv_add_test(tst_panel_fronts SOURCES tst_panel_fronts.cpp PanelRig.h LIBS kv612_terminal_panels
  ENV ${KV_GALLERY_ENV} TIMEOUT 120)
kv_add_test(tst_panel_group SOURCES tst_panel_group.cpp LIBS kv612_terminal_panels TIMEOUT 60)
# The dock with both engines against simulated radio ports (real sockets on 127.0.0.1).
kv_add_test(tst_term_dock SOURCES tst_term_dock.cpp PanelRig.h LIBS kv612_terminal_panels radioportsim Qt5::Network
  TIMEOUT 180)

# The front panels and the group window, driven through their rings.
kv_add_test(tst_panel_fronts SOURCES tst_panel_fronts.cpp PanelRig.h LIBS kv612_terminal_panels
  ENV ${KV_GALLERY_ENV} TIMEOUT 120)
kv_add_test(tst_panel_group SOURCES tst_panel_group.cpp LIBS kv612_terminal_panels TIMEOUT 60)

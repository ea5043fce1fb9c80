# A record that passes the file check into a settings window, stored back, and stored again.
kv_add_fuzz(fuzz_settings_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_settings_store.cpp
            LIBS kv612_settings_audio kv612_settings_network kv612_terminal_windows PkgConfig::LIBUSB
            CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_settings_store)

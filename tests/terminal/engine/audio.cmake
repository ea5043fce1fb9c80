# Audio engine: coders, jitter buffer and tone generator, level meter and voice
# switch, and the whole engine on the private PulseAudio null sink.
kv_add_test(tst_voccoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_voccoder.cpp LIBS kv612_terminal_engine)
kv_add_test(tst_vocjbuf SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vocjbuf.cpp LIBS kv612_terminal_engine)
kv_add_test(tst_vocvox SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vocvox.cpp LIBS kv612_terminal_engine)

# The controller link's reply handling (negotiation, reports, monitor, trace).
kv_add_fuzz(fuzz_link_reply SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_link_reply.cpp LIBS kv612_link
            CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_link_reply)
# Answers of the MCU's boot loader as the controller relays them.
kv_add_fuzz(fuzz_link_boot SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_link_boot.cpp LIBS kv612_link
            CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_link_boot)
# The link's request code on its own thread against a scripted reply stream.
kv_add_fuzz(fuzz_link_session SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_link_session.cpp LIBS kv612_link
            CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_link_session)

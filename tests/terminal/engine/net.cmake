# The network engine against the simulated radio port (real sockets on 127.0.0.1).
kv_add_test(tst_netlink SOURCES tst_netlink.cpp NetRig.h LIBS kv612_terminal_engine radioportsim Qt5::Network TIMEOUT 120)
kv_add_test(tst_netrtp SOURCES tst_netrtp.cpp NetRig.h LIBS kv612_terminal_engine radioportsim Qt5::Network TIMEOUT 120)
kv_add_test(tst_netstream SOURCES tst_netstream.cpp LIBS kv612_terminal_engine radioportsim TIMEOUT 60)

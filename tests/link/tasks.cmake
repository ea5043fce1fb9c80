# The device task windows against the simulated controller: on the link alone,
# and through the main window's factory and close handling.
kv_add_test(tst_task_windows SOURCES tst_task_windows.cpp tst_task_rig.h LinkRig.h
            LIBS ${KV_LINK_TEST_LIBS} TIMEOUT 120)

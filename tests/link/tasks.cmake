# The device task windows against the simulated controller: on the link alone,
# and through the main window's factory and close handling.
kv_add_test(tst_task_windows SOURCES tst_task_windows.cpp tst_task_rig.h LinkRig.h
            LIBS ${KV_TASK_TEST_LIBS} TIMEOUT 300)
kv_add_test(tst_task_app SOURCES tst_task_app.cpp tst_task_rig.h ${CMAKE_SOURCE_DIR}/tests/app/AppRig.h
            LIBS kv612_app ${KV_TASK_TEST_LIBS}
            ENV "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/tst_task_app-home"
                "XDG_CONFIG_DIRS=${CMAKE_CURRENT_BINARY_DIR}/tst_task_app-etc"
            TIMEOUT 300)

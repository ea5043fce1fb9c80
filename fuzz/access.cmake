# The installation's access-code file as the program reads it.
kv_add_fuzz(fuzz_access_codes SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_access_codes.cpp LIBS kv612_app
            CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_access_codes)

# The check of configuration files (*.mcd, *.tcd) that loading runs over a file's bytes.
kv_add_fuzz(fuzz_cfgfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_cfgfile.cpp LIBS kv612_config
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_cfgfile)

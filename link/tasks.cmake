# The device task windows: the progress window of each controller job.
target_sources(kv612_link PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WDevTask.h ${CMAKE_CURRENT_LIST_DIR}/WDevTask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WDevTaskTurns.h ${CMAKE_CURRENT_LIST_DIR}/WDevTaskTurns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WDevTaskJob.h ${CMAKE_CURRENT_LIST_DIR}/WDevTaskJob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WDevTaskCfg.h ${CMAKE_CURRENT_LIST_DIR}/WDevTaskCfg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WDevTaskSoft.h ${CMAKE_CURRENT_LIST_DIR}/WDevTaskSoft.cpp)

# The device task windows: the progress window of each controller job.
add_library(kv612_link_tasks STATIC
  ${CMAKE_CURRENT_LIST_DIR}/WDevTask.h ${CMAKE_CURRENT_LIST_DIR}/WDevTask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WDevTaskTurns.h ${CMAKE_CURRENT_LIST_DIR}/WDevTaskTurns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WDevTaskJob.h ${CMAKE_CURRENT_LIST_DIR}/WDevTaskJob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WDevTaskCfg.h ${CMAKE_CURRENT_LIST_DIR}/WDevTaskCfg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WDevTaskSoft.h ${CMAKE_CURRENT_LIST_DIR}/WDevTaskSoft.cpp)
target_include_directories(kv612_link_tasks PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kv612_link_tasks PUBLIC kv612_link kv612_widgets Qt5::Widgets)

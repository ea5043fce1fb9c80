# The simulated V-612 controller behind the libusb 0.1 API.
#   v612sim      static library linked into test programs in place of -lusb
#                (list it after the libraries that call libusb)
#   v612sim_usb  drop-in libusb-0.1.so.4 in ${CMAKE_BINARY_DIR}/sim-usb: start a
#                program linked against the real library with
#                LD_LIBRARY_PATH=${CMAKE_BINARY_DIR}/sim-usb to meet the simulator
set(V612SIM_DIR ${CMAKE_CURRENT_LIST_DIR}/v612)
add_library(v612sim_obj OBJECT ${V612SIM_DIR}/V612Sim.h ${V612SIM_DIR}/V612Sim.cpp ${V612SIM_DIR}/SimUsb.cpp
  ${V612SIM_DIR}/SimFlash.h ${V612SIM_DIR}/SimFlash.cpp
  ${V612SIM_DIR}/SimReports.h ${V612SIM_DIR}/SimReports.cpp
  ${V612SIM_DIR}/SimMcuBoot.h ${V612SIM_DIR}/SimMcuBoot.cpp
  ${V612SIM_DIR}/SimBootSink.h)
set_target_properties(v612sim_obj PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_include_directories(v612sim_obj PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(v612sim_obj PUBLIC Qt5::Core)

add_library(v612sim STATIC $<TARGET_OBJECTS:v612sim_obj>)
target_include_directories(v612sim PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(v612sim PUBLIC Qt5::Core)

add_library(v612sim_usb SHARED $<TARGET_OBJECTS:v612sim_obj> ${V612SIM_DIR}/SimDropin.cpp)
set_target_properties(v612sim_usb PROPERTIES
  PREFIX "lib" OUTPUT_NAME "usb-0.1" SUFFIX ".so.4" NO_SONAME ON AUTOMOC OFF
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/sim-usb)
target_link_options(v612sim_usb PRIVATE -Wl,-soname,libusb-0.1.so.4)
target_link_libraries(v612sim_usb PRIVATE v612sim_obj Qt5::Core)

# scan and ports: the finder's port list and a typed one; a stop on Ctrl-C.
target_sources(metercli PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/scanports.h ${CMAKE_CURRENT_LIST_DIR}/scanports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signalstop.h ${CMAKE_CURRENT_LIST_DIR}/signalstop.cpp)

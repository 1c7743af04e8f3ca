# scan and ports: the finder's port list and a typed one.
target_sources(metercli PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/scanports.h ${CMAKE_CURRENT_LIST_DIR}/scanports.cpp)

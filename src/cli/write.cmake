target_sources(metercli PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/writerun.h ${CMAKE_CURRENT_SOURCE_DIR}/writerun.cpp)

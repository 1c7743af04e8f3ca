# The files of `log` and `monitor`: reading on until stopped, the stop
# signals, and where the log's lines go.
target_sources(metercli PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/readloop.h ${CMAKE_CURRENT_SOURCE_DIR}/readloop.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/stopsignals.h ${CMAKE_CURRENT_SOURCE_DIR}/stopsignals.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/logsink.h ${CMAKE_CURRENT_SOURCE_DIR}/logsink.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/clialarms.h ${CMAKE_CURRENT_SOURCE_DIR}/clialarms.cpp
)
target_link_libraries(metercli PUBLIC meteralarm)
# Without libmosquitto (a Windows build, say) log has no --mqtt.
if(TARGET meterpublish)
  target_sources(metercli PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/climqtt.h ${CMAKE_CURRENT_SOURCE_DIR}/climqtt.cpp)
  target_link_libraries(metercli PUBLIC meterpublish)
  target_compile_definitions(metercli PRIVATE METERHOST_MQTT)
endif()

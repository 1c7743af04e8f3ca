# cmake -DPROBE=<headless_probe> -P headless_check.cmake
# Fails when the probe loads Qt Gui or Qt Widgets, or does not run without a display.

execute_process(COMMAND ldd ${PROBE} RESULT_VARIABLE result OUTPUT_VARIABLE loaded ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd ${PROBE} failed (${result}): ${errors}")
endif()
# Without Qt Core among them the list says nothing about Qt (a static Qt, or ldd not seeing the program).
if(NOT loaded MATCHES "libQt6Core")
  message(FATAL_ERROR "ldd does not list libQt6Core for ${PROBE}:\n${loaded}")
endif()

string(REPLACE "\n" ";" lines "${loaded}")
set(gui_lines)
foreach(line IN LISTS lines)
  if(line MATCHES "libQt6(Gui|Widgets)")
    string(STRIP "${line}" line)
    list(APPEND gui_lines "${line}")
  endif()
endforeach()
if(gui_lines)
  list(JOIN gui_lines "\n  " shown)
  message(FATAL_ERROR "The headless probe loads Qt Gui or Widgets:\n  ${shown}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM ${PROBE}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The headless probe failed without a display (${result}):\n${output}${errors}")
endif()

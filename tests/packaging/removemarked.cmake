# Removes the package that tst_debpackage installed, when its mark says it did and is still
# there (the test crashed or was stopped before it removed it).
if(EXISTS "${MARK}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEBIAN_FRONTEND=noninteractive
    apt-get purge -y -q -o DPkg::Lock::Timeout=120 meterhost RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "apt-get purge meterhost failed: ${result}")
  endif()
  file(REMOVE "${MARK}")
endif()

# read against meter-sim --frozen, a meter made of pymodbus, and the window's log of the same frame.
if(TARGET meter-sim)
  meter_add_test(tst_cliread SOURCES tst_cliread.cpp cliprocess.h ../peers/simprocess.h ../peers/simprocess.cpp
    LIBS meterlog TIMEOUT 180)
  target_include_directories(tst_cliread PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../peers)
  target_compile_definitions(tst_cliread PRIVATE ${cli_binaries} METERHOST_CLI_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  add_dependencies(tst_cliread meterhost-cli meter-sim)
endif()

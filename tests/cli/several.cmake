# read and log with several device IDs, against meter-sim --id and pymodbus.
if(TARGET meter-sim)
  meter_add_test(tst_cliseveral SOURCES tst_cliseveral.cpp cliprocess.h ../peers/simprocess.h ../peers/simprocess.cpp
    LIBS Qt6::Core TIMEOUT 180)
  target_include_directories(tst_cliseveral PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../peers)
  target_compile_definitions(tst_cliseveral PRIVATE ${cli_binaries} METERHOST_CLI_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  add_dependencies(tst_cliseveral meterhost-cli meter-sim)
endif()

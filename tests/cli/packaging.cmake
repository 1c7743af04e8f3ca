# The example systemd unit's command, run as systemd would run it, against meter-sim.
if(TARGET meter-sim)
  meter_add_test(tst_cliunit SOURCES tst_cliunit.cpp cliprocess.h ../peers/simprocess.h ../peers/simprocess.cpp
    LIBS Qt6::Core TIMEOUT 120)
  target_include_directories(tst_cliunit PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../peers)
  target_compile_definitions(tst_cliunit PRIVATE ${cli_binaries}
    METERHOST_UNIT_TEMPLATE="${PROJECT_SOURCE_DIR}/packaging/meterhost-cli-log@.service.in")
  add_dependencies(tst_cliunit meterhost-cli meter-sim)
endif()

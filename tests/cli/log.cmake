# log and monitor against meter-sim.
if(TARGET meter-sim)
  foreach(suite tst_clilog tst_climonitor tst_clialarm)
    meter_add_test(${suite} SOURCES ${suite}.cpp clilogrun.h ../peers/simprocess.h ../peers/simprocess.cpp
      LIBS Qt6::Core TIMEOUT 240)
    target_compile_definitions(${suite} PRIVATE ${cli_binaries})
    add_dependencies(${suite} meterhost-cli meter-sim)
  endforeach()
endif()

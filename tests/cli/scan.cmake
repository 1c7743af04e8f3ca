# scan and ports against meter-sim on pseudo-terminals.
if(TARGET meter-sim)
  meter_add_test(tst_cliscan SOURCES tst_cliscan.cpp cliprocess.h ../peers/simprocess.h ../peers/simprocess.cpp
    LIBS Qt6::Core TIMEOUT 180)
  target_include_directories(tst_cliscan PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../peers)
  target_compile_definitions(tst_cliscan PRIVATE ${cli_binaries})
  add_dependencies(tst_cliscan meterhost-cli meter-sim)
endif()

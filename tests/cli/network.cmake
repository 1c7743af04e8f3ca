# Commands on a gateway (tcp://, rtu+tcp://) against pymodbus and libmodbus servers.
meter_add_test(tst_clinetwork SOURCES tst_clinetwork.cpp cliprocess.h clilogrun.h LIBS gatewaypeers TIMEOUT 180)
target_compile_definitions(tst_clinetwork PRIVATE ${cli_binaries})
add_dependencies(tst_clinetwork meterhost-cli)

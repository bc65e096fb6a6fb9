# The party's connection to a real mosquitto broker that each test starts on a loopback port (Debian's
# mosquitto, mosquitto-clients and openssl; skipped without them). Window-free: it runs under
# ThreadSanitizer in the TSan build too.
vek_core_test(mqtt_test mqtt/MqttPartyConnectionTest.cpp)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBMOSQUITTO_TEST REQUIRED IMPORTED_TARGET libmosquitto)
target_link_libraries(mqtt_test PRIVATE vekmqtt PkgConfig::LIBMOSQUITTO_TEST)

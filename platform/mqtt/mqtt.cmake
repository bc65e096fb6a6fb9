# vekmqtt, the party's connection to its MQTT broker through libmosquitto, on a thread of its own (no Qt
# in it). What is sent and when, and what received messages mean, is the window-free core's
# (core/party/PartyChannel).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBMOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
add_library(vekmqtt STATIC ${CMAKE_SOURCE_DIR}/platform/mqtt/MqttPartyConnection.cpp)
set_target_properties(vekmqtt PROPERTIES AUTOMOC OFF)
target_link_libraries(vekmqtt PUBLIC vekcore PRIVATE PkgConfig::LIBMOSQUITTO)

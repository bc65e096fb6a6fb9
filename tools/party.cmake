# vek-party-bench: what the party's core costs here: the key derivation, sealing and opening each kind
# of message, the inbox's work per payload (valid or a stranger's), and the payload sizes.
add_executable(vek-party-bench ${CMAKE_SOURCE_DIR}/tools/party-bench.cpp)
target_link_libraries(vek-party-bench PRIVATE vekcore)
set_target_properties(vek-party-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# libFuzzer targets of the window-free code (tests/fuzz/targets.cmake), built by clang in a build of
# their own under fuzz/ and each run for a while as the test fuzz.<name>. On by default in the
# AddressSanitizer test build when clang++ is there.
find_program(VEK_CLANGXX NAMES clang++ clang++-14)
if(VEK_SANITIZE MATCHES "address" AND VEK_CLANGXX)
    set(vek_fuzz_default ON)
else()
    set(vek_fuzz_default OFF)
endif()
option(VEK_FUZZ_TESTS "Build the fuzz targets with clang and run each as a test" ${vek_fuzz_default})
set(VEK_FUZZ_SECONDS 30 CACHE STRING "How long each fuzz test fuzzes")

if(VEK_FUZZ_TESTS)
    if(NOT VEK_CLANGXX)
        message(FATAL_ERROR "VEK_FUZZ_TESTS needs clang++ (tools/setup.sh installs it)")
    endif()
    include(ExternalProject)
    ExternalProject_Add(vek_fuzz
        SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
        BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
        CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VEK_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
                   -DVEK_SOURCE_DIR=${CMAKE_SOURCE_DIR}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)

    function(vek_fuzz_target name)
        add_test(NAME fuzz.${name}
                 COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-target.sh ${CMAKE_BINARY_DIR}/fuzz/fuzz_${name}
                         ${name} ${VEK_FUZZ_SECONDS})
        math(EXPR limit "${VEK_FUZZ_SECONDS} + 120")
        set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT ${limit} LABELS fuzz)
    endfunction()
    include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
endif()

# Registers a GoogleTest program's tests with ctest. Natively each test is its own ctest test
# (gtest_discover_tests). Cross-compiled, every start goes through the emulator (Wine), which
# costs far more than the tests themselves: the program runs once as one ctest test and writes
# each test's result to test-results/<target>.xml, which scripts/windows-core.sh compares with
# the native build.
include(GoogleTest)

function(torvane_discover_tests target label)
    if(CMAKE_CROSSCOMPILING)
        set(report ${CMAKE_BINARY_DIR}/test-results/${target}.xml)
        # Wine reaches the Linux file system through drive Z:.
        if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
            set(report Z:${report})
        endif()
        add_test(NAME ${target} COMMAND ${target} --gtest_output=xml:${report})
        set_tests_properties(${target} PROPERTIES LABELS ${label})
    else()
        gtest_discover_tests(${target} PROPERTIES LABELS ${label})
    endif()
endfunction()

# Registers a GoogleTest program's tests with ctest:
#
#   torvane_gtest(<target> LABEL <label> [SHARDS <n>] [COST <seconds>] [ENVIRONMENT <var=value>...])
#
# Natively each test is its own ctest test (gtest_discover_tests), which is what one wants at
# the desk: `ctest -R` picks a single test and a failure names it.
#
# With TORVANE_TEST_SHARDS (the asan preset) the program runs as <n> ctest tests instead
# (<target>/<i>-of-<n>), each a share of its tests in one process, split by GoogleTest itself
# (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX). Under the sanitizers starting a process costs more
# than most tests: one process per test took 205 s of the test command, one per share 60 s.
# Every test still starts in a fresh working folder of its own (test_support/temp_cwd.h), and a
# failing share's output names the failing tests. COST (the share's seconds, roughly) lets ctest
# start the long shares first.
#
# Cross-compiled, every start goes through the emulator (Wine), which costs far more than the
# tests themselves: the program runs once as one ctest test and writes each test's result to
# test-results/<target>.xml, which scripts/windows-core.sh compares with the native build.
include(GoogleTest)

option(TORVANE_TEST_SHARDS "Run each test program as a few processes rather than one per test" OFF)

function(torvane_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;SHARDS;COST" "ENVIRONMENT")
    if(NOT arg_LABEL)
        message(FATAL_ERROR "torvane_gtest(${target}): LABEL is missing")
    endif()
    if(NOT arg_SHARDS)
        set(arg_SHARDS 1)
    endif()

    if(CMAKE_CROSSCOMPILING)
        set(report ${CMAKE_BINARY_DIR}/test-results/${target}.xml)
        # Wine reaches the Linux file system through drive Z:.
        if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
            set(report Z:${report})
        endif()
        add_test(NAME ${target} COMMAND ${target} --gtest_output=xml:${report})
        set_tests_properties(${target} PROPERTIES LABELS ${arg_LABEL})
    elseif(TORVANE_TEST_SHARDS)
        math(EXPR last "${arg_SHARDS} - 1")
        foreach(index RANGE ${last})
            math(EXPR number "${index} + 1")
            set(name ${target}/${number}-of-${arg_SHARDS})
            add_test(NAME ${name} COMMAND ${target})
            set(environment GTEST_TOTAL_SHARDS=${arg_SHARDS} GTEST_SHARD_INDEX=${index}
                            ${arg_ENVIRONMENT})
            set_tests_properties(${name} PROPERTIES LABELS ${arg_LABEL} ENVIRONMENT "${environment}")
            if(arg_COST)
                set_tests_properties(${name} PROPERTIES COST ${arg_COST})
            endif()
        endforeach()
    else()
        set(properties LABELS ${arg_LABEL})
        if(arg_ENVIRONMENT)
            list(APPEND properties ENVIRONMENT "${arg_ENVIRONMENT}")
        endif()
        gtest_discover_tests(${target} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

# The sanitizer build instruments everything compiled here: the programs, the libraries and
# every test, so the end-to-end tests run instrumented programs too. Run its tests with
# `ctest --preset asan`, which sets the sanitizers' options (CMakePresets.json).
if(TORVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

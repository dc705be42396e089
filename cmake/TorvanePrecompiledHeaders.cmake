# Precompiled headers for the sanitizer build (TORVANE_PRECOMPILE_HEADERS, on in the asan
# preset), whose translation units spent about a third of their time parsing the same Qt and
# GoogleTest headers.
#
# torvane_precompile_headers() runs once every target is defined. It gives each target that
# compiles against Qt or GoogleTest the headers of one of four shared sets, built once and
# reused (REUSE_FROM) by every target of its kind:
#   pch_qt_core     Qt Core, for the widget-free libraries and programs;
#   pch_qt_widgets  Qt Core and Widgets, for the window's libraries and the console;
#   pch_qt_tests    Qt Core, Widgets, Network and GoogleTest, for the tests that use Qt;
#   pch_tests       GoogleTest and the standard library, for the Qt-free tests.
# A set must be compiled with the flags of the targets that use it, which holds here since the
# sets link what those targets link (the sanitizers' flags are global); GCC's -Winvalid-pch,
# which CMake adds, warns when one is not used. Only the QtTest headers read the QT_*_LIB and
# QT_TESTCASE_* definitions that differ between targets, so no set includes them.
# The other builds keep parsing each header where it is included, so a missing #include still
# fails there.
option(TORVANE_PRECOMPILE_HEADERS "Share precompiled Qt and GoogleTest headers between targets" OFF)

set(_torvane_pch_qt_core <QByteArray> <QFile> <QHash> <QList> <QObject> <QPointer> <QString>
                         <QStringList> <QTimer> <QVariant> <functional> <memory> <optional>
                         <string> <vector>)
set(_torvane_pch_qt_widgets ${_torvane_pch_qt_core} <QApplication> <QCheckBox> <QLabel>
                            <QLineEdit> <QPushButton> <QStatusBar> <QWidget>)
set(_torvane_pch_qt_tests ${_torvane_pch_qt_widgets} <QHostAddress> <QUdpSocket>
                          <gtest/gtest.h> <gmock/gmock.h>)
set(_torvane_pch_tests <gtest/gtest.h> <gmock/gmock.h> <cstdint> <functional> <memory>
                       <optional> <string> <string_view> <vector>)

# Every target defined in dir and below it.
function(_torvane_targets_under dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        _torvane_targets_under(${subdir} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets a target compiles against: what it links, and what those export, all the way down.
function(_torvane_usage target out)
    set(seen)
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        if(current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(aliased ${current} ALIASED_TARGET)
        if(aliased)
            list(APPEND pending ${aliased})
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            # A static library's private links appear as $<LINK_ONLY:...>: linked, not compiled
            # against.
            list(FILTER interface EXCLUDE REGEX "^\\$<LINK_ONLY:")
            list(APPEND pending ${interface})
        endif()
        if(current STREQUAL target)
            get_target_property(own ${current} LINK_LIBRARIES)
            if(own)
                list(APPEND pending ${own})
            endif()
        endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_torvane_pch_carrier name)
    set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The compiled headers of ${name}.\n")
    add_library(${name} OBJECT ${source})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    # -Wpedantic changes what the compiler predefines, so a set is built with our warnings.
    torvane_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARGN})
    target_precompile_headers(${name} PRIVATE ${_torvane_${name}})
endfunction()

# Defines the four sets.
function(torvane_precompiled_header_sets)
    if(NOT TORVANE_PRECOMPILE_HEADERS)
        return()
    endif()
    _torvane_pch_carrier(pch_qt_core Qt6::Core)
    _torvane_pch_carrier(pch_qt_widgets Qt6::Widgets)
    if(BUILD_TESTING)
        find_package(GTest REQUIRED)
        _torvane_pch_carrier(pch_qt_tests Qt6::Widgets Qt6::Network GTest::gtest GTest::gmock)
        _torvane_pch_carrier(pch_tests GTest::gtest GTest::gmock)
    endif()
endfunction()

# Gives each target its set. Called once every target is defined.
function(torvane_precompile_headers)
    if(NOT TORVANE_PRECOMPILE_HEADERS)
        return()
    endif()
    _torvane_targets_under(${CMAKE_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(target MATCHES "^pch_" OR NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        _torvane_usage(${target} usage)
        set(tests OFF)
        if("GTest::gtest" IN_LIST usage)
            set(tests ON)
        endif()
        if(tests AND "Qt6::Widgets" IN_LIST usage AND "Qt6::Network" IN_LIST usage)
            set(kind pch_qt_tests)
        elseif(tests AND NOT "Qt6::Core" IN_LIST usage)
            set(kind pch_tests)
        elseif(NOT tests AND "Qt6::Widgets" IN_LIST usage)
            set(kind pch_qt_widgets)
        elseif(NOT tests AND "Qt6::Core" IN_LIST usage)
            set(kind pch_qt_core)
        else()
            continue()
        endif()
        target_precompile_headers(${target} REUSE_FROM ${kind})
        # Each class's meta-object code is compiled with its source file, so what AUTOMOC
        # compiles on its own is empty: loading a set's headers would be all its work.
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
            get_target_property(binary_dir ${target} BINARY_DIR)
            set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()

# Shared helpers for the libraries, programs and tests of the suite.

set(ZOLT_STD_PCH <algorithm> <cstdint> <functional> <map> <memory> <optional> <stdexcept> <string>
    <string_view> <unordered_map> <utility> <vector>)
set(ZOLT_QT_PCH <QtCore> <QtGui> <QtWidgets>)

# zolt_library(<name> [QT] SOURCES ... [LINKS ...])
# QT marks a library of forms or controls: it gets moc and the Qt precompiled header.
function(zolt_library name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    if(ARG_QT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        target_precompile_headers(${name} PRIVATE ${ZOLT_STD_PCH} ${ZOLT_QT_PCH})
    else()
        target_precompile_headers(${name} PRIVATE ${ZOLT_STD_PCH})
    endif()
endfunction()

# zolt_program(<name> SOURCES ... LINKS ...)
function(zolt_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
endfunction()

# zolt_test(<name> [QT] SOURCES ... LINKS ...)
# One executable per library; every test runs on the offscreen platform and with its own
# registry file and runtime folder so that no test touches a real user's settings.
function(zolt_test name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE ZOLT_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
    if(ARG_QT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        target_link_libraries(${name} PRIVATE Qt6::Test)
        target_precompile_headers(${name} PRIVATE ${ZOLT_STD_PCH} ${ZOLT_QT_PCH} <gtest/gtest.h>)
    else()
        target_precompile_headers(${name} PRIVATE ${ZOLT_STD_PCH} <gtest/gtest.h>)
    endif()
    set(scratch ${CMAKE_BINARY_DIR}/test-scratch/${name})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT
            "QT_QPA_PLATFORM=offscreen;ZOLT6_REGISTRY=${scratch}/registry.ini;ZOLT6_RUNTIME=${scratch}/runtime;ZOLT6_HOME=${scratch}/home")
endfunction()

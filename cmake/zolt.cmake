# Shared helpers for the libraries, programs and tests of the suite.

# Two precompiled headers serve every target: one of standard headers for the logic libraries and one
# with Qt for the forms, the programs and the tests. Building them once instead of once per target
# saves a large part of a clean build on a small CI machine. A target whose flags make the shared
# header unusable falls back to parsing the headers, so a mismatch costs time, never correctness.
set(ZOLT_STD_PCH <algorithm> <cstdint> <functional> <map> <memory> <optional> <stdexcept> <string>
    <string_view> <unordered_map> <utility> <vector>)
set(ZOLT_QT_PCH <QtCore> <QtGui> <QtWidgets>)

# Qt's targets put -fPIC on everything that links them. Compiling every object with -fPIC (it comes
# last, so it wins over the -fPIE of executables) keeps the flags of all targets alike, which the
# shared headers need.
add_compile_options(-fPIC)
set(pch_dir ${CMAKE_BINARY_DIR}/pch)
file(MAKE_DIRECTORY ${pch_dir})
file(WRITE ${pch_dir}/pch.cpp "// precompiled headers shared by every target\n")
add_library(zolt_pch_std STATIC ${pch_dir}/pch.cpp)
target_precompile_headers(zolt_pch_std PRIVATE ${ZOLT_STD_PCH})
add_library(zolt_pch_qt STATIC ${pch_dir}/pch.cpp)
target_link_libraries(zolt_pch_qt PRIVATE Qt6::Widgets)
target_precompile_headers(zolt_pch_qt PRIVATE ${ZOLT_STD_PCH} ${ZOLT_QT_PCH})

# zolt_use_pch(<target> QT|STD)
function(zolt_use_pch target kind)
    if(kind STREQUAL "QT")
        target_precompile_headers(${target} REUSE_FROM zolt_pch_qt)
    else()
        target_precompile_headers(${target} REUSE_FROM zolt_pch_std)
    endif()
endfunction()

# zolt_library(<name> [QT] SOURCES ... [LINKS ...])
# QT marks a library of forms or controls: it gets moc and the Qt precompiled header.
function(zolt_library name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    if(ARG_QT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        zolt_use_pch(${name} QT)
    else()
        zolt_use_pch(${name} STD)
    endif()
endfunction()

# zolt_program(<name> SOURCES ... LINKS ...)
function(zolt_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    zolt_use_pch(${name} QT)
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
        zolt_use_pch(${name} QT)
    else()
        zolt_use_pch(${name} STD)
    endif()
    set(scratch ${CMAKE_BINARY_DIR}/test-scratch/${name})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT
            "QT_QPA_PLATFORM=offscreen;ZOLT6_REGISTRY=${scratch}/registry.ini;ZOLT6_RUNTIME=${scratch}/runtime;ZOLT6_HOME=${scratch}/home")
endfunction()

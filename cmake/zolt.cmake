# Shared helpers for the libraries, programs and tests of the suite.

# Precompiled headers are built once and reused by every target instead of once per target, which
# saves a large part of a clean build on a small CI machine: standard headers for the logic
# libraries, Qt for the forms and programs, and the same two with the test frameworks for the test
# programs. A target whose flags make a shared header unusable falls back to parsing the headers, so
# a mismatch costs time, never correctness.
set(ZOLT_STD_PCH <algorithm> <cstdint> <functional> <map> <memory> <optional> <stdexcept> <string>
    <string_view> <unordered_map> <utility> <vector>)
# The Qt part holds the class headers that three or more files of the tree include, not the whole
# modules: every source that uses the shared header loads all of it, so a header few files need costs
# the others more than it saves the few, which include it themselves.
set(ZOLT_QT_PCH
    <QAbstractTableModel> <QAction> <QApplication> <QBuffer> <QButtonGroup> <QByteArray> <QCheckBox>
    <QClipboard> <QCloseEvent> <QColor> <QComboBox> <QCoreApplication> <QDateTime> <QDialog> <QDir>
    <QEvent> <QFile> <QFileDialog> <QFileInfo> <QFont> <QFontDatabase> <QFontInfo> <QFontMetrics>
    <QFrame> <QGridLayout> <QGroupBox> <QGuiApplication> <QHBoxLayout> <QHeaderView> <QImage>
    <QJsonArray> <QJsonObject> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QMainWindow> <QMdiArea>
    <QMdiSubWindow> <QMenu> <QMenuBar> <QMessageBox> <QMimeData> <QMouseEvent> <QObject> <QPageLayout>
    <QPageSize> <QPainter> <QPen> <QPixmap> <QPlainTextEdit> <QPointer> <QProcess> <QPushButton>
    <QRadioButton> <QSaveFile> <QScreen> <QScrollArea> <QScrollBar> <QSignalBlocker> <QSplitter>
    <QStatusBar> <QString> <QStringList> <QStyle> <QStyledItemDelegate> <QTabWidget> <QTableView>
    <QTableWidget> <QTemporaryDir> <QThread> <QTimer> <QToolBar> <QToolButton> <QTreeWidget>
    <QTreeWidgetItemIterator> <QUrl> <QVBoxLayout> <QWheelEvent> <QWidget> <QtGlobal>)
set(ZOLT_TEST_PCH <gtest/gtest.h> <gmock/gmock.h>)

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
if(ZOLT_BUILD_TESTS)
    add_library(zolt_pch_test_std STATIC ${pch_dir}/pch.cpp)
    target_link_libraries(zolt_pch_test_std PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(zolt_pch_test_std PRIVATE ${ZOLT_STD_PCH} ${ZOLT_TEST_PCH})
    add_library(zolt_pch_test_qt STATIC ${pch_dir}/pch.cpp)
    # Not QtTest: it reads QT_TESTCASE_BUILDDIR, which differs by test program and would make the
    # shared header unusable for every one of them.
    target_link_libraries(zolt_pch_test_qt PRIVATE Qt6::Widgets GTest::gtest GTest::gmock)
    target_precompile_headers(zolt_pch_test_qt PRIVATE ${ZOLT_STD_PCH} ${ZOLT_QT_PCH} ${ZOLT_TEST_PCH})
endif()

# zolt_use_pch(<target> QT|STD|TEST_QT|TEST_STD)
function(zolt_use_pch target kind)
    if(kind STREQUAL "QT")
        target_precompile_headers(${target} REUSE_FROM zolt_pch_qt)
    elseif(kind STREQUAL "TEST_QT")
        target_precompile_headers(${target} REUSE_FROM zolt_pch_test_qt)
    elseif(kind STREQUAL "TEST_STD")
        target_precompile_headers(${target} REUSE_FROM zolt_pch_test_std)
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
    # A library's links are its own: a user of it names what it uses itself. Qt alone is passed on,
    # because the headers of a library that links Qt show Qt types to its users.
    set(qt_links ${ARG_LINKS})
    list(FILTER qt_links INCLUDE REGEX "^Qt6::")
    set(own_links ${ARG_LINKS})
    list(FILTER own_links EXCLUDE REGEX "^Qt6::")
    target_link_libraries(${name} PUBLIC ${qt_links} PRIVATE ${own_links})
    if(ARG_QT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        zolt_use_pch(${name} QT)
    else()
        zolt_use_pch(${name} STD)
    endif()
endfunction()

# zolt_needs_moc(<out-var> <sources>...): whether moc has work in the sources or in the headers of
# their names beside them (the files AUTOMOC reads). A target without any gets no AUTOMOC: its
# scan and its empty moc file, compiled with the shared header, cost a clean build seconds each.
function(zolt_needs_moc out)
    set(needs OFF)
    foreach(source IN LISTS ARGN)
        get_filename_component(path ${source} ABSOLUTE)
        get_filename_component(stem ${path} NAME_WLE)
        get_filename_component(folder ${path} DIRECTORY)
        foreach(file IN ITEMS ${path} ${folder}/${stem}.h)
            if(EXISTS ${file})
                file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \".*\\.moc\"|#include \"moc_")
                if(hits)
                    set(needs ON)
                endif()
            endif()
        endforeach()
    endforeach()
    set(${out} ${needs} PARENT_SCOPE)
endfunction()

# zolt_program(<name> SOURCES ... LINKS ...)
function(zolt_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    zolt_needs_moc(moc ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ${moc} RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    zolt_use_pch(${name} QT)
endfunction()

# zolt_program_icon(<program>): packaging/icons/zolt6-<program>-<size>.png as the resources
# ":/zolt6/<program>-<size>.png", which ui::Application::setUpProgram reads.
function(zolt_program_icon program)
    set(files)
    foreach(size IN ITEMS 16 24 32 48 64 128 256)
        set(file ${CMAKE_SOURCE_DIR}/packaging/icons/zolt6-${program}-${size}.png)
        set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${program}-${size}.png)
        list(APPEND files ${file})
    endforeach()
    qt_add_resources(${program} "${program}_icon" PREFIX "/zolt6" FILES ${files})
endfunction()

# zolt_test(<name> [QT] [FULL_STACKS] SOURCES ... LINKS ...)
# One executable per library; every test runs on the offscreen platform and with its own
# registry file, runtime folder and user folders (settings, data, support log) so that no test
# touches a real user's settings.
# FULL_STACKS: the sanitizer walks each allocation's stack through the unwind tables instead of the
# frame pointers, so that a leak suppression can name a function of a library built without frame
# pointers (Qt's); it costs the program a good part more CPU time, so only a program that needs
# such a suppression asks for it.
#
# CTest runs each program in shards (GoogleTest's GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX), one shard per
# source file up to ZOLT_TEST_SHARDS: starting a sanitized test program costs about a second of CPU,
# which one process per test case paid hundreds of times. Every test case still runs; a failing
# shard shows the names of its failing cases. `<program> --gtest_filter=Suite.Case` runs one case.
#
# COST: the seconds a shard of the program takes on a CI machine, for the slowest programs. CTest
# starts the costliest tests first; without it a clean clone, which has no times of an earlier run,
# starts them in the order of this tree and may start a minutes-long shard last, while the other
# cores wait for it.
set(ZOLT_TEST_SHARDS 8 CACHE STRING "Most CTest shards per test program")
function(zolt_test name)
    cmake_parse_arguments(ARG "QT;FULL_STACKS" "COST" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE ZOLT_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
    if(ARG_QT)
        zolt_needs_moc(moc ${ARG_SOURCES})
        set_target_properties(${name} PROPERTIES AUTOMOC ${moc})
        target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Widgets)
        zolt_use_pch(${name} TEST_QT)
    else()
        target_link_libraries(${name} PRIVATE Qt6::Core)
        zolt_use_pch(${name} TEST_STD)
    endif()
    list(LENGTH ARG_SOURCES shards)
    if(shards GREATER ZOLT_TEST_SHARDS)
        set(shards ${ZOLT_TEST_SHARDS})
    endif()
    math(EXPR last "${shards} - 1")
    set(asan_options "intercept_tls_get_addr=0")
    if(ARG_FULL_STACKS)
        string(APPEND asan_options ":fast_unwind_on_malloc=0")
    endif()
    foreach(shard RANGE ${last})
        set(scratch ${CMAKE_BINARY_DIR}/test-scratch/${name}/${shard})
        add_test(NAME ${name}:${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        # The leak checker of this compiler's sanitizer runtime takes a stale dynamic-TLS range of
        # glibc for a live one and crashes at exit while scanning it; without the __tls_get_addr
        # hook it finds those blocks through the thread's static TLS instead, and leaks are still
        # reported.
        # A shard that hangs (a modal loop nobody closes) fails on its own after fifteen minutes and
        # shows its output, instead of holding the whole run until the job's limit ends it unseen.
        if(ARG_COST)
            set_tests_properties(${name}:${shard} PROPERTIES COST ${ARG_COST})
        endif()
        set_tests_properties(${name}:${shard} PROPERTIES TIMEOUT 900 ENVIRONMENT
            "ASAN_OPTIONS=${asan_options};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard};QT_QPA_PLATFORM=offscreen;ZOLT6_REGISTRY=${scratch}/registry.ini;ZOLT6_RUNTIME=${scratch}/runtime;ZOLT6_HOME=${scratch}/home;XDG_CONFIG_HOME=${scratch}/config;XDG_DATA_HOME=${scratch}/data;XDG_STATE_HOME=${scratch}/state;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
    endforeach()
endfunction()

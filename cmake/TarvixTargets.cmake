# Build-time settings shared by every library and test program; a new feature folder made with
# tarvix_layer_library and its tests made with tarvix_test_program get them without an edit here.

# Unity builds: a library compiles its sources in batches, so the Qt and standard headers are
# parsed once per batch instead of once per file. File-local helpers therefore need names of
# their own across a library or test program, whatever batch they fall in: the test
# FileLocalNames (scripts/check-file-local-names) fails on any two files of a target that
# define the same one, so a clash is seen the day it is written, not the day a border moves.
option(TARVIX_UNITY_BUILD "Compile each target's sources in batches" ON)
set(TARVIX_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

# Headers every layer parses; the widget layers add Qt Widgets.
set(TARVIX_PCH_CORE <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime>
    <QtCore/QObject> <QtCore/QPointer> <vector> <memory> <functional> <map>)
set(TARVIX_PCH_WIDGETS <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
    <QtWidgets/QPushButton> <QtWidgets/QLayout> <QtWidgets/QApplication> <QtGui/QPainter>)

function(tarvix_speed_settings name)
  # A batch's sources are no longer the main file, so GCC would warn about every class that
  # holds a file-local type.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ${TARVIX_UNITY_BUILD}
    UNITY_BUILD_BATCH_SIZE ${TARVIX_UNITY_BATCH_SIZE}
    # moc of a layer needs its dependencies' headers, not their finished libraries.
    AUTOGEN_ORIGIN_DEPENDS OFF)
  # The file that gathers the target's moc output is compiled without the precompiled header:
  # with GCC and Qt 6 a unit that loads it pays for the header's pending template instances
  # (several seconds) even when it holds nothing, as the test programs' gathering files do, and a
  # library's gathering file compiled quicker parsing its own includes than loading it.
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp"
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# One static library per layer folder: every .cpp under the folder belongs to it, so a new
# file needs no edit here.
function(tarvix_layer_library name dir)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # The first layer (platform) builds the precompiled headers and every later layer reuses
  # them: the layers compile with the same flags, and one such file is 150-180 MB, so one per
  # layer took some 2 GB of each build folder.
  if(NOT name STREQUAL "tarvix_platform")
    target_precompile_headers(${name} REUSE_FROM tarvix_platform)
  else()
    target_precompile_headers(${name} PRIVATE ${TARVIX_PCH_CORE} ${TARVIX_PCH_WIDGETS})
  endif()
  tarvix_speed_settings(${name})
endfunction()

# Test objects: line tables only, as RelWithDebInfo has everywhere, in a Debug build too (they
# are enough for a failing test's trace). Not optimised in any build: the tests time the
# product's code, which keeps its level, while their own is a third of the build's compiling
# (a batch of payroll_tests: 178 s at -O2, 134 s at -O0). The test programs share
# tarvix_test_support's precompiled header, so all of them take the same level.
set(TARVIX_TEST_OPT "-O0" CACHE STRING "Optimisation level of the tests' own code")
set(TARVIX_TEST_COMPILE_OPTIONS -Wall -Wno-unused-parameter $<$<CONFIG:Debug>:-g1>
    $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:${TARVIX_TEST_OPT}>)

# One test program per tests/ folder, each suite of it one ctest entry (one process per suite,
# see cmake/TarvixSuiteTests.cmake). They all reuse the precompiled headers of
# tarvix_test_support (GoogleTest, Qt Test and Widgets).
# FIREBIRD_SERVER: the suites named FirebirdServer* start a Firebird server of their own
# (tests/support/firebird_server.h, one per process): each is still one entry, so none comes
# near the time limit on a busy machine, and they start before the rest.
# PROCESS_PER_CASE: suites whose cases each run in a process of their own.
# LONG: suites (name prefixes) that take long; their entries start before the rest.
function(tarvix_test_program name dir)
  cmake_parse_arguments(ARG "FIREBIRD_SERVER" "" "LINK;PROCESS_PER_CASE;LONG" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE tarvix_test_support ${ARG_LINK})
  target_compile_options(${name} PRIVATE ${TARVIX_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM tarvix_test_support)
  tarvix_speed_settings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  set(_long ${ARG_LONG})
  if(ARG_FIREBIRD_SERVER)
    list(APPEND _long FirebirdServer)
  endif()
  # Listed when ctest starts (and again whenever the program is newer than its list).
  set(_include "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${_include}" CONTENT
"set(TARVIX_EXE [==[$<TARGET_FILE:${name}>]==])
set(TARVIX_PREFIX [==[${name}.]==])
set(TARVIX_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(TARVIX_CTEST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(TARVIX_LONG [==[${_long}]==])
set(TARVIX_PER_CASE [==[${ARG_PROCESS_PER_CASE}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/TarvixSuiteTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()

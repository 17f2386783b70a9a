# Run by ctest before the tests (the test folder's TEST_INCLUDE_FILES): lists the GoogleTest
# suites of one test program and adds one entry per suite, run as one process with
# --gtest_filter=<suite>.*. Every start of a test program costs its loading, Qt's and the
# database client's start (several times more under the sanitizers), so a process per suite
# instead of per case takes a good part off the suite's time; a failing case is still named
# in the entry's output.
#
# Set by the caller: TARVIX_EXE, TARVIX_PREFIX, TARVIX_WORKDIR, TARVIX_CTEST_FILE,
# TARVIX_LONG (suite-name prefixes of suites that take long, e.g. those that start a Firebird
# server of their own: each entry of theirs, per suite or per case, is started before the rest so
# the short ones run beside them and none of them is left to run alone at the end; empty for
# none) and TARVIX_PER_CASE (suites whose cases
# each need a process of their own, e.g. because a library they use keeps the first
# configuration path it was given for the rest of the process).

if(NOT EXISTS "${TARVIX_EXE}")
  add_test("${TARVIX_PREFIX}NOT_BUILT" "${TARVIX_PREFIX}NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${TARVIX_CTEST_FILE}" OR
   NOT "${TARVIX_CTEST_FILE}" IS_NEWER_THAN "${TARVIX_EXE}" OR
   NOT "${TARVIX_CTEST_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}" OR
   # the caller's settings (e.g. a suite newly run a process per case)
   NOT "${TARVIX_CTEST_FILE}" IS_NEWER_THAN "${CMAKE_PARENT_LIST_FILE}")
  # ctest reads this file with no CMake command at hand; the listing starts Qt without a screen.
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(
    COMMAND "${TARVIX_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${TARVIX_WORKDIR}"
    OUTPUT_VARIABLE _listing
    ERROR_VARIABLE _errors
    RESULT_VARIABLE _result
    TIMEOUT 120)
  set(_content "")
  if(NOT _result EQUAL 0)
    # One entry that runs the listing again, so the run fails and shows why instead of the
    # program's tests silently missing; not kept, so the next run lists again.
    set(_failed "${TARVIX_CTEST_FILE}.failed")
    file(WRITE "${_failed}"
      "add_test([==[${TARVIX_PREFIX}LIST_FAILED]==] [==[${TARVIX_EXE}]==] --gtest_list_tests)\n"
      "set_tests_properties([==[${TARVIX_PREFIX}LIST_FAILED]==] PROPERTIES "
      "WORKING_DIRECTORY [==[${TARVIX_WORKDIR}]==] ENVIRONMENT QT_QPA_PLATFORM=offscreen "
      "FAIL_REGULAR_EXPRESSION [==[.]==] WILL_FAIL FALSE)\n")
    file(REMOVE "${TARVIX_CTEST_FILE}")
    include("${_failed}")
    return()
  endif()

  string(REPLACE ";" "\\;" _listing "${_listing}")
  string(REPLACE "\n" ";" _lines "${_listing}")
  set(_suites "")
  set(_long "")
  set(_cases "")
  set(_long_cases "")
  set(_suite "")
  foreach(_line IN LISTS _lines)
    # Suite lines start in the first column ("Suite." or "Suite.  # TypeParam = ..."), their
    # cases follow indented ("  Case" or "  Case  # GetParam() = ...").
    if(_line MATCHES "^([^ #][^ ]*)\\.")
      set(_suite "${CMAKE_MATCH_1}")
      list(FIND TARVIX_PER_CASE "${_suite}" _per_case)
      set(_is_long FALSE)
      foreach(_prefix IN LISTS TARVIX_LONG)
        if(_suite MATCHES "^${_prefix}")
          set(_is_long TRUE)
        endif()
      endforeach()
      if(_is_long AND _per_case EQUAL -1)
        list(APPEND _long "${_suite}")
      elseif(_per_case EQUAL -1)
        list(APPEND _suites "${_suite}")
      endif()
    elseif(_line MATCHES "^  ([^ ]+)" AND NOT _per_case EQUAL -1)
      if(_is_long)
        list(APPEND _long_cases "${_suite}.${CMAKE_MATCH_1}")
      else()
        list(APPEND _cases "${_suite}.${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
  # One entry: its name after the program's prefix, the filter, further properties.
  macro(_tarvix_entry _name _filter _more)
    string(APPEND _content
      "add_test([==[${TARVIX_PREFIX}${_name}]==] [==[${TARVIX_EXE}]==] [==[--gtest_filter=${_filter}]==])\n"
      "set_tests_properties([==[${TARVIX_PREFIX}${_name}]==] PROPERTIES "
      "WORKING_DIRECTORY [==[${TARVIX_WORKDIR}]==] ENVIRONMENT QT_QPA_PLATFORM=offscreen ${_more})\n")
  endmacro()
  foreach(_case IN LISTS _cases)
    _tarvix_entry("${_case}" "${_case}" "")
  endforeach()
  list(REMOVE_DUPLICATES _suites)
  foreach(_suite IN LISTS _suites)
    _tarvix_entry("${_suite}" "${_suite}.*" "")
  endforeach()
  # The long entries: started first (until ctest has timed them itself), so the rest runs
  # beside them.
  list(REMOVE_DUPLICATES _long)
  foreach(_suite IN LISTS _long)
    _tarvix_entry("${_suite}" "${_suite}.*" "COST 1000")
  endforeach()
  foreach(_case IN LISTS _long_cases)
    _tarvix_entry("${_case}" "${_case}" "COST 1000")
  endforeach()
  file(WRITE "${TARVIX_CTEST_FILE}" "${_content}")
endif()
include("${TARVIX_CTEST_FILE}")

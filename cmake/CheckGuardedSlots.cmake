# Checks that every handler the program connects to a signal only a user's action emits (a
# click, a menu action, a double-click, a link...) is connected through ConnectGuarded,
# ConnectClick or ConnectTrigger (framework/app/guarded_slots.h), never by a bare connect: the
# toolkit's frames between the user's action and the handler are built without exception
# cleanup, so an error of the handler must be handled before it leaves the handler.
# Run as a test: cmake -DSOURCE_DIR=<tree> -P CheckGuardedSlots.cmake
#
# The ground floor (platform/) stands below the program's exception handler and is left out.

cmake_minimum_required(VERSION 3.22)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not given")
endif()

set(_folders framework controls forms startup registry taxes portal importers payroll app)
set(_signals clicked triggered doubleClicked itemClicked itemDoubleClicked itemActivated idClicked activated
             returnPressed linkActivated sectionClicked sectionHandleDoubleClicked customContextMenuRequested
             textEdited)
list(JOIN _signals "|" _signal_re)
set(_faults "")
foreach(_folder IN LISTS _folders)
  file(GLOB_RECURSE _sources "${SOURCE_DIR}/${_folder}/*.cpp" "${SOURCE_DIR}/${_folder}/*.h")
  foreach(_source IN LISTS _sources)
    file(STRINGS "${_source}" _lines REGEX "(^|[^A-Za-z_:])(QObject::)?connect\\(.*::(${_signal_re})\\)?[,)]")
    foreach(_line IN LISTS _lines)
      # A toolkit slot as the handler (close, hide, quit...) runs no code of ours.
      if(_line MATCHES ",[ \t]*&Q[A-Za-z]+::[a-zA-Z]+\\)")
        continue()
      endif()
      file(RELATIVE_PATH _rel "${SOURCE_DIR}" "${_source}")
      string(STRIP "${_line}" _line)
      list(APPEND _faults "${_rel}: ${_line}")
    endforeach()
  endforeach()
endforeach()

if(_faults)
  list(LENGTH _faults _count)
  string(REPLACE ";" "\n  " _text "${_faults}")
  message(FATAL_ERROR "${_count} handler(s) of a user's action connected without the guard:\n  ${_text}")
endif()
message(STATUS "every handler of a user's action runs under the guard")

# Checks that the sources of each layer library include only headers of the layers it links.
# Run as a test: cmake -DSOURCE_DIR=<tree> -P CheckLayerIncludes.cmake
#
# The allowed layers are read from the link lines themselves (the LINK list of each folder's
# tarvix_layer_library call, followed through), so the check and the build cannot disagree. On
# top of that, the feature libraries stand on the forms layer: none may link the start-up
# library, since the start-up library is the one that opens their windows.

cmake_minimum_required(VERSION 3.22)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not given")
endif()

set(_layers platform framework controls forms startup registry taxes portal importers payroll)
set(_features registry taxes portal importers payroll)

# The layers each folder's library links directly.
foreach(_layer IN LISTS _layers)
  file(READ "${SOURCE_DIR}/${_layer}/CMakeLists.txt" _list)
  string(REGEX MATCH "tarvix_layer_library\\(tarvix_${_layer}[^)]*\\)" _call "${_list}")
  if(NOT _call)
    message(FATAL_ERROR "${_layer}/CMakeLists.txt: no tarvix_layer_library(tarvix_${_layer} ...)")
  endif()
  set(_direct_${_layer} "")
  string(REGEX REPLACE "^.*LINK" "" _linked "${_call}")
  string(REGEX MATCHALL "tarvix_[a-z]+" _names "${_linked}")
  foreach(_name IN LISTS _names)
    string(REPLACE "tarvix_" "" _dep "${_name}")
    if(_dep IN_LIST _layers)
      list(APPEND _direct_${_layer} ${_dep})
    endif()
  endforeach()
endforeach()

# Followed through: everything a layer reaches by its links.
foreach(_layer IN LISTS _layers)
  set(_reach "")
  set(_todo ${_direct_${_layer}})
  while(_todo)
    list(POP_FRONT _todo _dep)
    if(NOT _dep IN_LIST _reach)
      list(APPEND _reach ${_dep})
      list(APPEND _todo ${_direct_${_dep}})
    endif()
  endwhile()
  set(_reach_${_layer} ${_reach})
endforeach()

set(_faults "")
foreach(_feature IN LISTS _features)
  if("startup" IN_LIST _reach_${_feature})
    list(APPEND _faults "${_feature}/CMakeLists.txt: tarvix_${_feature} links tarvix_startup")
  endif()
endforeach()

foreach(_layer IN LISTS _layers)
  set(_allowed ${_layer} ${_reach_${_layer}})
  file(GLOB_RECURSE _sources "${SOURCE_DIR}/${_layer}/*.cpp" "${SOURCE_DIR}/${_layer}/*.h")
  foreach(_source IN LISTS _sources)
    file(STRINGS "${_source}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(_line IN LISTS _includes)
      string(REGEX MATCH "[\"<]([a-z]+)/" _m "${_line}")
      set(_target "${CMAKE_MATCH_1}")
      if(_target AND _target IN_LIST _layers AND NOT _target IN_LIST _allowed)
        file(RELATIVE_PATH _rel "${SOURCE_DIR}" "${_source}")
        string(STRIP "${_line}" _line)
        list(APPEND _faults "${_rel}: ${_line} (tarvix_${_layer} does not link tarvix_${_target})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_faults)
  list(LENGTH _faults _count)
  string(REPLACE ";" "\n  " _text "${_faults}")
  message(FATAL_ERROR "${_count} include(s) or link(s) against the layers:\n  ${_text}")
endif()
message(STATUS "every layer includes only what it links")

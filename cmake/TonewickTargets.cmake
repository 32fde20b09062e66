# Shared compile settings and the helper that turns one source folder into one library.

add_library(tw_common INTERFACE)
target_include_directories(tw_common INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(tw_common INTERFACE -Wall -Wextra $<$<BOOL:${TONEWICK_WERROR}>:-Werror>)
# The default Spotify client id (the "spotifyClientID" setting wins over it). Tonewick has no
# application registered with Spotify, so it is empty unless a build sets its own.
set(TONEWICK_SPOTIFY_CLIENT_ID "" CACHE STRING "Default Spotify client id of this build (empty: none)")
if(NOT TONEWICK_SPOTIFY_CLIENT_ID MATCHES "^[0-9A-Za-z]*$")
  message(FATAL_ERROR "TONEWICK_SPOTIFY_CLIENT_ID must hold letters and digits only")
endif()
target_compile_definitions(tw_common INTERFACE
  TONEWICK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  TONEWICK_SPOTIFY_CLIENT_ID="${TONEWICK_SPOTIFY_CLIENT_ID}")
target_link_libraries(tw_common INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::DBus Qt6::Svg Qt6::Concurrent
  QCoro6::Core QCoro6::Network QCoro6::DBus)

# tonewick_library(<name> [FROM <folder>] [ONLY <pattern>...] [EXCEPT <pattern>...] DEPS ...):
# the .cpp/.h/.qrc files of a source folder (<name> unless FROM says otherwise) become the
# static library tw_<name>. ONLY keeps the files whose names match one of the patterns
# ("TonewickApp*"), EXCEPT leaves them out, so that one folder can hold two layers.
function(tonewick_library name)
  cmake_parse_arguments(ARG "" "FROM" "ONLY;EXCEPT;DEPS" ${ARGN})
  set(folder ${name})
  if(ARG_FROM)
    set(folder ${ARG_FROM})
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
    ${PROJECT_SOURCE_DIR}/${folder}/*.h
    ${PROJECT_SOURCE_DIR}/${folder}/*.qrc)
  set(kept)
  foreach(file IN LISTS files)
    get_filename_component(fileName ${file} NAME)
    set(matched FALSE)
    foreach(pattern IN LISTS ARG_ONLY ARG_EXCEPT)
      string(REPLACE "*" ".*" regex "^${pattern}$")
      if(fileName MATCHES "${regex}")
        set(matched TRUE)
      endif()
    endforeach()
    if((ARG_ONLY AND matched) OR (NOT ARG_ONLY AND NOT matched))
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(srcs ${kept})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(NOT srcs)
    # An empty folder still gets a library, so that its users link now and it fills later.
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  set(others ${kept})
  list(FILTER others EXCLUDE REGEX "\\.cpp$")
  add_library(tw_${name} STATIC ${srcs} ${others})
  target_link_libraries(tw_${name} PUBLIC tw_common ${ARG_DEPS})
endfunction()

# The AirPlay rig's limits (tests/support/AirPlayRig.h): how long a case waits for its turn at
# the machine's one rig while another test run uses it, and how long one rig run may take.
set(TONEWICK_RIG_TURN_WAIT_SECONDS 180)
set(TONEWICK_RIG_RUN_SECONDS 150)

# tonewick_tests(<folder> [TIMEOUT seconds] DEPS ...): every .cpp in tests/<folder>/ becomes one
# GoogleTest binary, test_<folder>, whose cases CTest lists one by one (120 s each by default). The files named *RigTest.cpp drive
# the AirPlay rig (tests/rigs/airplay-rig.sh); they make a binary of their own,
# test_<folder>_rig, whose cases CTest runs one at a time, with the rig's limits as their time.
# Its cases of suites named *Inside run only within the rig, started by an outer case of the same
# binary (tests/support/AirPlayRig.h), so CTest does not list them.
function(tonewick_tests folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/tests/${folder}/*.h
    ${PROJECT_SOURCE_DIR}/tests/${folder}/*.qrc)
  set(rig_srcs ${srcs})
  list(FILTER rig_srcs INCLUDE REGEX "RigTest\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "RigTest\\.cpp$")
  if(srcs)
    tonewick_test_binary(test_${folder} "${srcs}" "${ARG_DEPS}" TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(rig_srcs)
    math(EXPR rig_timeout "${TONEWICK_RIG_TURN_WAIT_SECONDS} + ${TONEWICK_RIG_RUN_SECONDS} + 30")
    tonewick_test_binary(test_${folder}_rig "${rig_srcs}" "${ARG_DEPS}"
      TIMEOUT ${rig_timeout} RESOURCE_LOCK airplay_rig FILTER "-*Inside.*")
    target_compile_definitions(test_${folder}_rig PRIVATE
      TONEWICK_RIG_TURN_WAIT_SECONDS=${TONEWICK_RIG_TURN_WAIT_SECONDS}
      TONEWICK_RIG_RUN_SECONDS=${TONEWICK_RIG_RUN_SECONDS})
  endif()
endfunction()

# One GoogleTest binary of sources, linked with deps; FILTER is a GoogleTest filter of the cases
# CTest lists (all by default); the remaining arguments are properties of each of its CTest cases.
function(tonewick_test_binary target srcs deps)
  cmake_parse_arguments(ARG "" "FILTER" "" ${ARGN})
  set(filter "*")
  if(ARG_FILTER)
    set(filter "${ARG_FILTER}")
  endif()
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE tw_testsupport ${deps})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "${filter}"
    PROPERTIES ${ARG_UNPARSED_ARGUMENTS} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

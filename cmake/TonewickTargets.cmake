# Shared compile settings and the helper that turns one source folder into one library.

add_library(tw_common INTERFACE)
target_include_directories(tw_common INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(tw_common INTERFACE -Wall -Wextra $<$<BOOL:${TONEWICK_WERROR}>:-Werror>)
target_compile_definitions(tw_common INTERFACE
  TONEWICK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(tw_common INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::DBus Qt6::Svg Qt6::Concurrent
  QCoro6::Core QCoro6::Network QCoro6::DBus)

# tonewick_library(<folder> DEPS ...): every .cpp/.h/.qrc in <folder>/ (not its subfolders'
# tests) becomes the static library tw_<folder>.
function(tonewick_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
    ${PROJECT_SOURCE_DIR}/${folder}/*.h
    ${PROJECT_SOURCE_DIR}/${folder}/*.qrc)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(NOT srcs)
    # An empty folder still gets a library, so that its users link now and it fills later.
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  file(GLOB_RECURSE others CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.qrc)
  add_library(tw_${folder} STATIC ${srcs} ${others})
  target_link_libraries(tw_${folder} PUBLIC tw_common ${ARG_DEPS})
endfunction()

# tonewick_tests(<folder> DEPS ...): every .cpp in tests/<folder>/ becomes one GoogleTest
# binary, test_<folder>, whose cases CTest lists one by one.
function(tonewick_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/tests/${folder}/*.h
    ${PROJECT_SOURCE_DIR}/tests/${folder}/*.qrc)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${folder} ${srcs})
  target_link_libraries(test_${folder} PRIVATE tw_testsupport ${ARG_DEPS})
  set_target_properties(test_${folder} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(test_${folder}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

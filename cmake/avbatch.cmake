# Helpers shared by the subsystem folders. Each subsystem is one static
# library made of every source file in its folder, so adding a file needs no
# edit of the build files.

# The sources below DIR, less those matching the EXCLUDE regex (if any).
# Platform code comes in pairs, name_posix.cpp and name_win.cpp behind one
# header: each platform builds its own part.
function(avbatch_sources out dir exclude)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  if(exclude)
    list(FILTER sources EXCLUDE REGEX "${exclude}")
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# avbatch_library(NAME DIR [LINK lib...] [EXCLUDE regex])
function(avbatch_library name dir)
  cmake_parse_arguments(ARG "" "EXCLUDE" "LINK" ${ARGN})
  avbatch_sources(sources ${dir} "${ARG_EXCLUDE}")
  if(NOT sources)
    # A subsystem whose first file has not been written yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# Seconds each test may take before CTest ends it as failed.
set(AVBATCH_TEST_TIMEOUT 420 CACHE STRING "Time limit of each test, in seconds")

# avbatch_test(NAME DIR [LINK lib...] [EXCLUDE regex]): one GoogleTest
# executable per folder, its tests discovered by CTest. A folder with its own
# main.cpp (the widget tests need a QApplication) keeps it; the others get the
# shared one with a QCoreApplication.
function(avbatch_test name dir)
  cmake_parse_arguments(ARG "" "EXCLUDE" "LINK" ${ARGN})
  avbatch_sources(sources ${dir} "${ARG_EXCLUDE}")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/main.cpp)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/core_main.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINK} testsupport GTest::gtest GTest::gmock)
  # Every test ends within the time limit: a test that hangs fails instead of
  # holding the run (a slow machine still leaves each test several times the
  # time it needs).
  # A parameterised test is named by its name generator alone, without the
  # parameter's printed value after it.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${AVBATCH_TEST_TIMEOUT})
endfunction()

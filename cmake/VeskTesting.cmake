# Unit tests: GoogleTest, the system package natively, built from Debian's source for mingw.
if(VESK_WIN32)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()

# The ANSI codec tests use: the Win32 one under Wine, iconv natively.
if(VESK_WIN32)
  set(VESK_TEST_CODEC vesk_platform_win32)
else()
  set(VESK_TEST_CODEC vesk_platform_headless_codec)
endif()

# vesk_add_unit_test(name SOURCES ... LIBS ...)
# Natively every test case is its own CTest test; under Wine a whole binary is one test
# (each Wine process start costs more than the tests themselves).
function(vesk_add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  if(VESK_WIN32)
    target_link_libraries(${name} PRIVATE vesk_win32_allocator)  # the allocator of vesk.exe
    add_test(NAME ${name} COMMAND ${name})
  else()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# vesk_add_script_cases(prefix folder [PROGRAMS folder]): one test per .vsk file below the
# folder, run by tests/run_script_case.py through the program of this build (under Wine for
# Windows). PROGRAMS: where the test programs are that cases start ("// start:").
function(vesk_add_script_cases prefix folder)
  cmake_parse_arguments(ARG "" "PROGRAMS" "" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(emulator "")
  if(VESK_WIN32)
    set(emulator --emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  set(programs "")
  if(ARG_PROGRAMS)
    set(programs --programs ${ARG_PROGRAMS})
  endif()
  file(GLOB_RECURSE cases CONFIGURE_DEPENDS ${folder}/*.vsk)
  foreach(script ${cases})
    file(RELATIVE_PATH name ${folder} ${script})
    string(REGEX REPLACE "\\.vsk$" "" name ${name})
    add_test(NAME ${prefix}/${name}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/run_script_case.py
              --program $<TARGET_FILE:vesk> ${emulator} --script ${script}
              --work ${CMAKE_CURRENT_BINARY_DIR}/runs/${name} ${programs})
    set_tests_properties(${prefix}/${name} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped on this build")
  endforeach()
endfunction()

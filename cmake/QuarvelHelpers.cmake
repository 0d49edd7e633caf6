# Shared build settings and the helpers every folder uses.

# Warning and sanitizer flags, linked by every target of the project.
add_library(quarvel_build_flags INTERFACE)
target_compile_options(quarvel_build_flags INTERFACE -Wall -Wextra -Wno-unused-parameter)
# GCC 12 warns of overlapping copies inside std::string that cannot happen when it inlines them
# in optimised builds (a known fault of that release, met where a one-character text is assigned or
# inserted); a Release build would otherwise print pages of them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(quarvel_build_flags INTERFACE -Wno-restrict)
endif()
if(QUARVEL_WERROR)
  target_compile_options(quarvel_build_flags INTERFACE -Werror)
endif()
if(QUARVEL_SANITIZE)
  target_compile_options(quarvel_build_flags INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_definitions(quarvel_build_flags INTERFACE QUARVEL_SANITIZE_BUILD)
  target_link_options(quarvel_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# quarvel_library(NAME SOURCES ... [LIBS ...])
# A static library of one src/ folder; its folder's parent (src/) is the include root, so
# headers are included as "platform/SharedLibrary.h".
function(quarvel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE quarvel_build_flags)
endfunction()

# quarvel_test(NAME SOURCES ... LIBS ... LABEL unit|gui|integration [QT_MAIN])
# One GoogleTest executable; each test case becomes a ctest test with the label.
# QT_MAIN links a main() that creates a QApplication (offscreen for gui tests).
function(quarvel_test name)
  cmake_parse_arguments(ARG "QT_MAIN" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "quarvel_test(${name}): LABEL is required")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quarvel_testsupport GTest::gmock quarvel_build_flags)
  if(ARG_QT_MAIN)
    target_link_libraries(${name} PRIVATE quarvel_qt_test_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# quarvel_bench(NAME SOURCES ... LIBS ...): a benchmark program that prints its figures.
function(quarvel_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quarvel_benchsupport quarvel_build_flags)
endfunction()

# Configures the source tree into a fresh folder twice and compares every command the build
# would run (compile, link, generate) after the first configure with those after the second.
# A cached value that the second configure rewrites (a found path spelt another way) changes
# the command lines of every file that uses it, and the build tool then runs them all again.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DGENERATOR=Ninja -DMAKE_PROGRAM=... -P CheckStableConfigure.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT GENERATOR STREQUAL "Ninja")
  message(FATAL_ERROR "this check reads the commands through ninja; the build uses ${GENERATOR}")
endif()

function(configure_and_list out)
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G Ninja
                          -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_BUILD_TYPE=Debug
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configure failed:\n${errors}")
  endif()
  execute_process(COMMAND ${MAKE_PROGRAM} -C "${BUILD_DIR}" -t commands
                  RESULT_VARIABLE result OUTPUT_VARIABLE commands ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ninja -t commands failed:\n${errors}")
  endif()
  set(${out} "${commands}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${BUILD_DIR}")
configure_and_list(first)
configure_and_list(second)
file(REMOVE_RECURSE "${BUILD_DIR}")
if(NOT first STREQUAL second)
  # The first command that differs, to show what the second configure rewrote.
  string(LENGTH "${first}" length)
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${first}" ${at} 1 a)
    string(SUBSTRING "${second}" ${at} 1 b)
    if(NOT a STREQUAL b)
      break()
    endif()
    math(EXPR at "${at} + 1")
  endwhile()
  math(EXPR from "${at} - 200")
  if(from LESS 0)
    set(from 0)
  endif()
  string(SUBSTRING "${first}" ${from} 400 before)
  string(SUBSTRING "${second}" ${from} 400 after)
  message(FATAL_ERROR "the second configure changed the build's commands; after the first:\n"
                      "...${before}...\nafter the second:\n...${after}...")
endif()

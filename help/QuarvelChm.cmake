# quarvel_add_chm(TARGET SOURCE_DIR dir PROJECT name.hhp OUTPUT path [GENERATED file=relative/path ...]
#                 [NO_LINK_SCAN])
# Compiles a help project into a .chm at build time with chmcmd (Debian package fp-utils). A
# link or picture that leads to no file fails the build, unless NO_LINK_SCAN (for test files
# that hold such links on purpose).
# The project is compiled in a staging folder of its own: chmcmd takes every path of the project
# relative to the current folder, and files generated at configure time (GENERATED, given as
# built-file=path-inside-the-project) take their place there beside the committed pages.

find_program(QUARVEL_CHMCMD chmcmd)
if(NOT QUARVEL_CHMCMD)
  message(FATAL_ERROR "chmcmd not found: install the Debian package fp-utils (scripts/install-deps does)")
endif()

function(quarvel_add_chm target)
  cmake_parse_arguments(ARG "NO_LINK_SCAN" "SOURCE_DIR;PROJECT;OUTPUT" "GENERATED" ${ARGN})
  if(ARG_NO_LINK_SCAN)
    set(scan OFF)
  else()
    set(scan ON)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${ARG_SOURCE_DIR}/*.hhp" "${ARG_SOURCE_DIR}/*.hhc" "${ARG_SOURCE_DIR}/*.hhk"
       "${ARG_SOURCE_DIR}/*.htm" "${ARG_SOURCE_DIR}/*.html" "${ARG_SOURCE_DIR}/*.css"
       "${ARG_SOURCE_DIR}/*.svg" "${ARG_SOURCE_DIR}/*.gif" "${ARG_SOURCE_DIR}/*.jpg")
  set(generated_files)
  foreach(pair IN LISTS ARG_GENERATED)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 built)
    list(APPEND generated_files "${built}")
  endforeach()
  string(REPLACE ";" "|" generated_arg "${ARG_GENERATED}")
  set(staging "${CMAKE_CURRENT_BINARY_DIR}/${target}.staging")
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CompileChm.cmake")
  add_custom_command(
    OUTPUT "${ARG_OUTPUT}"
    COMMAND "${CMAKE_COMMAND}" "-DCHMCMD=${QUARVEL_CHMCMD}" "-DSOURCE_DIR=${ARG_SOURCE_DIR}"
            "-DSTAGING=${staging}" "-DPROJECT=${ARG_PROJECT}" "-DOUTPUT=${ARG_OUTPUT}"
            "-DGENERATED=${generated_arg}" "-DSCAN=${scan}" -P "${script}"
    DEPENDS ${sources} ${generated_files} "${script}"
    COMMENT "Compiling help ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${ARG_OUTPUT}")
endfunction()

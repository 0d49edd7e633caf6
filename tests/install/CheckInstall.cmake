# Installs the build into fresh prefixes and checks that the program, its help file, its desktop
# entry and its icon land in the standard places, and that the entry is valid and starts the
# installed program by its full path (quoted where the path has a blank).
#   cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.25)

find_program(validate desktop-file-validate)
if(NOT validate)
  message(FATAL_ERROR "desktop-file-validate is missing (package desktop-file-utils, scripts/install-deps)")
endif()

function(check_install prefix exec)
  file(REMOVE_RECURSE "${prefix}")
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
  endif()
  foreach(path bin/quarvel bin/quarvel.chm share/applications/quarvel.desktop
               share/icons/hicolor/scalable/apps/quarvel.svg)
    if(NOT EXISTS "${prefix}/${path}")
      message(FATAL_ERROR "not installed: ${path}")
    endif()
  endforeach()
  set(desktop "${prefix}/share/applications/quarvel.desktop")
  file(STRINGS "${desktop}" entry)
  foreach(line "Exec=${exec}" "Icon=quarvel" "Type=Application")
    if(NOT line IN_LIST entry)
      message(FATAL_ERROR "desktop entry lacks ${line}:\n${entry}")
    endif()
  endforeach()
  # The desktop's own checker: an entry it rejects never shows in the application menu.
  execute_process(COMMAND ${validate} "${desktop}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints)
  if(NOT result EQUAL 0 OR complaints MATCHES "(error|warning):")
    message(FATAL_ERROR "the desktop entry does not pass desktop-file-validate:\n${complaints}")
  endif()
  file(REMOVE_RECURSE "${prefix}")
endfunction()

check_install("${PREFIX}" "${PREFIX}/bin/quarvel")
check_install("${PREFIX} with blank" "\"${PREFIX} with blank/bin/quarvel\"")

# Installs the build into a fresh prefix and checks that the program, its help file, its desktop
# entry and its icon land in the standard places, and that the entry is valid.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/quarvel bin/quarvel.chm share/applications/quarvel.desktop share/icons/hicolor/scalable/apps/quarvel.svg)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(STRINGS "${PREFIX}/share/applications/quarvel.desktop" entry)
foreach(line "Exec=quarvel" "Icon=quarvel" "Type=Application")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
# The desktop's own checker: an entry it rejects never shows in the application menu.
find_program(validate desktop-file-validate)
if(NOT validate)
  message(FATAL_ERROR "desktop-file-validate is missing (package desktop-file-utils, scripts/install-deps)")
endif()
execute_process(COMMAND ${validate} "${PREFIX}/share/applications/quarvel.desktop"
                RESULT_VARIABLE result OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints)
if(NOT result EQUAL 0 OR complaints MATCHES "(error|warning):")
  message(FATAL_ERROR "the desktop entry does not pass desktop-file-validate:\n${complaints}")
endif()
file(REMOVE_RECURSE "${PREFIX}")

# QScintilla for Qt 6 ships no CMake package: find its header below the Qt include folder and
# its library, and offer them as the target QScintilla::QScintilla.
# The hints are the Qt include folders and their parents as plain paths: a hint such as
# `.../qt6/QtCore/..` would be stored as found first and rewritten as `.../qt6` by the next
# configure, giving every file that includes it a new command line and so a rebuild.
get_target_property(_quarvel_qt_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
set(_quarvel_qsci_hints)
foreach(_dir IN LISTS _quarvel_qt_includes)
  cmake_path(NORMAL_PATH _dir)
  cmake_path(GET _dir PARENT_PATH _parent)
  list(APPEND _quarvel_qsci_hints "${_dir}" "${_parent}")
endforeach()
find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h HINTS ${_quarvel_qsci_hints} PATH_SUFFIXES qt6)
find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6)
if(NOT QSCINTILLA_INCLUDE_DIR OR NOT QSCINTILLA_LIBRARY)
  message(FATAL_ERROR "QScintilla for Qt 6 not found (Debian package libqscintilla2-qt6-dev)")
endif()
add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
set_target_properties(QScintilla::QScintilla PROPERTIES
  IMPORTED_LOCATION "${QSCINTILLA_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${QSCINTILLA_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "Qt6::Widgets")

# Run by cmake --install: installs the desktop entry with Exec naming the installed program by
# its full path, so that the application menu starts it even where the prefix's bin folder is
# not on PATH (~/.local/bin is only added at the next login after it first exists).
# Set before: QUARVEL_DESKTOP_ENTRY (the source entry), QUARVEL_DESKTOP_OUT (a file to write),
# QUARVEL_BINDIR and QUARVEL_APPLICATIONSDIR (relative to the prefix, or absolute).
foreach(dir BINDIR APPLICATIONSDIR)
  if(IS_ABSOLUTE "${QUARVEL_${dir}}")
    set(${dir} "${QUARVEL_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${QUARVEL_${dir}}")
  endif()
endforeach()

# A path of plain characters stands as it is; one with blanks and the like is quoted. The
# characters that would need escaping in Exec leave the plain name, found on PATH.
set(program "${BINDIR}/quarvel")
if(program MATCHES "^[A-Za-z0-9/._+-]+$")
  set(exec "${program}")
elseif(NOT program MATCHES "[\"`$\\\\%\n]")
  set(exec "\"${program}\"")
else()
  set(exec "quarvel")
endif()

file(READ "${QUARVEL_DESKTOP_ENTRY}" entry)
string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=${exec}" entry "${entry}")
file(WRITE "${QUARVEL_DESKTOP_OUT}" "${entry}")
file(INSTALL DESTINATION "${APPLICATIONSDIR}" TYPE FILE FILES "${QUARVEL_DESKTOP_OUT}")

# Run by quarvel_add_chm at build time: stages the help project and compiles it with chmcmd.
# Inputs: CHMCMD, SOURCE_DIR, STAGING, PROJECT, OUTPUT, GENERATED (built=relative|...), SCAN.

file(REMOVE_RECURSE "${STAGING}")
file(MAKE_DIRECTORY "${STAGING}")
file(COPY "${SOURCE_DIR}/" DESTINATION "${STAGING}"
     FILES_MATCHING PATTERN "*.hhp" PATTERN "*.hhc" PATTERN "*.hhk" PATTERN "*.htm" PATTERN "*.html"
                    PATTERN "*.css" PATTERN "*.svg" PATTERN "*.gif" PATTERN "*.jpg")

if(GENERATED)
  string(REPLACE "|" ";" generated "${GENERATED}")
  foreach(pair IN LISTS generated)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 built)
    list(GET parts 1 relative)
    get_filename_component(folder "${STAGING}/${relative}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${built}" "${STAGING}/${relative}")
  endforeach()
endif()

# The project names its output without a folder, so chmcmd writes it into the staging folder.
file(STRINGS "${STAGING}/${PROJECT}" compiled REGEX "^Compiled file=")
string(REGEX REPLACE "^Compiled file=" "" compiled "${compiled}")
string(STRIP "${compiled}" compiled)
if(compiled STREQUAL "" OR compiled MATCHES "[/\\\\]")
  message(FATAL_ERROR "${PROJECT}: 'Compiled file=' must name a file without a folder")
endif()

if(SCAN)
  set(scan_option --html-scan)
else()
  set(scan_option --no-html-scan)
endif()
execute_process(COMMAND "${CHMCMD}" ${scan_option} "${PROJECT}"
                WORKING_DIRECTORY "${STAGING}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS "${STAGING}/${compiled}")
  message(FATAL_ERROR "chmcmd failed on ${PROJECT} (exit ${result}):\n${output}")
endif()
# chmcmd reports a missing page or picture as a note and compiles on; a help file with holes
# is not shipped.
if(output MATCHES "[Mm]issing|not found|[Ww]arning")
  message(FATAL_ERROR "chmcmd reported problems in ${PROJECT}:\n${output}")
endif()
file(COPY_FILE "${STAGING}/${compiled}" "${OUTPUT}")

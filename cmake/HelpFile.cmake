# Compiles the help project into the help file with Debian's CHM compiler,
# and lays the pages it holds beside it as HTML too, in a folder of the help
# file's name: under Wine, whose help viewer draws no page, the system's
# browser shows them (scripts/open-help.sh).
#   cmake -DCHMCMD=<chmcmd> -DPROJECT=<file.hhp> -DOUTPUT=<file.chm> -P HelpFile.cmake
# The project names the compiled file, which chmcmd writes into the folder it
# runs in; OUTPUT must be that name. chmcmd only warns of a page the project
# lists that is missing, of a link to no page, and of a project it cannot
# find, and may still answer success: any warning fails the build here.
cmake_path(GET OUTPUT PARENT_PATH folder)
cmake_path(GET OUTPUT STEM name)
cmake_path(GET PROJECT PARENT_PATH sources)
file(MAKE_DIRECTORY ${folder})
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CHMCMD} ${PROJECT} WORKING_DIRECTORY ${folder}
  RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0 OR said MATCHES "Warning|Error|Can't|exception" OR NOT EXISTS ${OUTPUT})
  message(FATAL_ERROR "chmcmd did not compile ${PROJECT} into ${OUTPUT} (${result}):\n${said}")
endif()

# The pages are the files the project's [FILES] section lists, one a line.
file(STRINGS ${PROJECT} lines)
set(pages)
set(in_files FALSE)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^\\[")
    set(in_files FALSE)
    if(line STREQUAL "[FILES]")
      set(in_files TRUE)
    endif()
  elseif(in_files AND NOT line STREQUAL "")
    list(APPEND pages ${sources}/${line})
  endif()
endforeach()
file(REMOVE_RECURSE ${folder}/${name})
file(COPY ${pages} DESTINATION ${folder}/${name})

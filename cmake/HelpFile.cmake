# Compiles the help project into the help file with Debian's CHM compiler.
#   cmake -DCHMCMD=<chmcmd> -DPROJECT=<file.hhp> -DOUTPUT=<file.chm> -P HelpFile.cmake
# The project names the compiled file, which chmcmd writes into the folder it
# runs in; OUTPUT must be that name. chmcmd only warns of a page the project
# lists that is missing, of a link to no page, and of a project it cannot
# find, and may still answer success: any warning fails the build here.
cmake_path(GET OUTPUT PARENT_PATH folder)
file(MAKE_DIRECTORY ${folder})
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CHMCMD} ${PROJECT} WORKING_DIRECTORY ${folder}
  RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0 OR said MATCHES "Warning|Error|Can't|exception" OR NOT EXISTS ${OUTPUT})
  message(FATAL_ERROR "chmcmd did not compile ${PROJECT} into ${OUTPUT} (${result}):\n${said}")
endif()

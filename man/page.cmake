# Writes a manual page as installed: cmake -DIN=<page> -DOUT=<page> -DVERSION=<v>
# [-DGZIP=<gzip>] -P page.cmake. The .Os line and the name groff puts before
# the volume in the header become "qelt <v>"; with GZIP the page becomes
# OUT.gz, compressed without a name or a time stamp, so that two builds give
# the same bytes.
file(READ ${IN} text)
string(REGEX REPLACE "\n\\.Os[^\n]*" "\n.Os qelt ${VERSION}" text "${text}")
string(REGEX REPLACE "\n\\.ds doc-volume-operating-system[^\n]*"
       "\n.ds doc-volume-operating-system qelt\\\\~${VERSION}" text "${text}")
file(WRITE ${OUT} "${text}")
if(GZIP)
  execute_process(COMMAND ${GZIP} -9nf ${OUT} COMMAND_ERROR_IS_FATAL ANY)
endif()

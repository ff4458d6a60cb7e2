# Starts the program to its shown main window, offscreen, with the dynamic loader naming every file
# it maps, and fails when Qt Network is among them: start-up is to map only what the first paint
# needs (platform/netmodule.h).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen TALVORAGX_EXIT_WHEN_SHOWN=1 LD_DEBUG=files ${PROGRAM}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The program did not come up (status ${status}):\n${err}")
endif()
if(NOT err MATCHES "file=[^ ]*libQt6Widgets")
  message(FATAL_ERROR "The loader named no files: LD_DEBUG=files told nothing.\n${err}")
endif()
string(REGEX MATCHALL "file=[^ \n]*(libQt6Network|libtgx_net)[^ \n]*" network "${err}")
if(network)
  message(FATAL_ERROR "Start-up mapped the network part: ${network}")
endif()

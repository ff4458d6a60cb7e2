# The simulated modem: a shared core (framing, pacing, acknowledgements, the stored record) and one
# file per group of commands under simmodem/, each registering itself. The groups are found by their
# registration alone, so every consumer links the library whole: use tgx_link_simmodem.
if(NOT TARGET tgx_simmodem)
  file(GLOB tgx_simmodem_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/simmodem/*.cpp
       ${CMAKE_CURRENT_LIST_DIR}/simmodem/*.h ${CMAKE_CURRENT_LIST_DIR}/simmodem.h)
  add_library(tgx_simmodem STATIC ${tgx_simmodem_srcs})
  target_include_directories(tgx_simmodem PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(tgx_simmodem PUBLIC tgx_all Qt6::Core)
endif()

function(tgx_link_simmodem target scope)
  target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,tgx_simmodem>")
endfunction()

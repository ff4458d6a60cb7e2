# One static library per subsystem folder. Sources are globbed so that a new file needs no
# CMake change; a folder without sources yet gets an empty stub so every library exists.
function(tgx_folder_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}/")
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/CMakeLists.txt$")
  set(stub ${CMAKE_BINARY_DIR}/stubs/${name}_stub.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "namespace { [[maybe_unused]] int ${name}_stub = 0; }\n")
  endif()
  add_library(${name} STATIC ${srcs} ${stub})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_UNPARSED_ARGUMENTS)
    target_link_libraries(${name} PUBLIC ${ARG_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# One test program per folder under tests/, linked with everything and our Qt-aware main.
function(tgx_folder_tests dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" tname "test_${dir}")
  add_executable(${tname} ${srcs})
  target_link_libraries(${tname} PRIVATE tgx_testmain tgx_all GTest::gtest GTest::gmock)
  add_test(NAME ${dir} COMMAND ${tname})
  set_tests_properties(${dir} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      TIMEOUT 300)
endfunction()

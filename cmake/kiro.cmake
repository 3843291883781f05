# kiro_library(NAME [DEPS lib...]): a static library of every .cpp in the
# current source directory, named kiro_NAME, built without exceptions.
function(kiro_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(kiro_${name} STATIC ${srcs})
  target_include_directories(kiro_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(kiro_${name} PRIVATE -fno-exceptions)
  if(ARG_DEPS)
    target_link_libraries(kiro_${name} PUBLIC ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KIRO_LIBRARIES kiro_${name})
endfunction()

# kiro_test(NAME [DEPS lib...]): one GoogleTest binary of every *_test.cpp
# in the current source directory, registered with ctest.
function(kiro_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(kiro_${name}_tests ${srcs})
  target_link_libraries(kiro_${name}_tests PRIVATE ${ARG_DEPS} kiro_test_support
                        GTest::gtest GTest::gtest_main)
  target_compile_definitions(kiro_${name}_tests PRIVATE
    KIRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KIRO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${name} COMMAND kiro_${name}_tests)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

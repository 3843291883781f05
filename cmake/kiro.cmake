# kiro_library(NAME [DEPS lib...]): a static library of every .cpp in the
# current source directory, named kiro_NAME, built without exceptions. A
# dependency that is not (yet) a target is left out, so a subsystem can name
# the layers below it before they exist.
function(kiro_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(kiro_${name} STATIC ${srcs})
  target_include_directories(kiro_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(kiro_${name} PRIVATE -fno-exceptions)
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(kiro_${name} PUBLIC $<TARGET_NAME_IF_EXISTS:${dep}>)
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KIRO_LIBRARIES kiro_${name})
endfunction()

# kiro_test(NAME [DEPS lib...]): one GoogleTest binary for each *_test.cpp
# in the current source directory (target NAME_<file>), each registered
# with ctest, so that one component's tests build on their own.
function(kiro_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src IN LISTS srcs)
    get_filename_component(stem ${src} NAME_WE)
    set(target ${name}_${stem})
    add_executable(${target} ${src})
    foreach(dep IN LISTS ARG_DEPS)
      target_link_libraries(${target} PRIVATE $<TARGET_NAME_IF_EXISTS:${dep}>)
    endforeach()
    target_link_libraries(${target} PRIVATE kiro_test_support GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      KIRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KIRO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()

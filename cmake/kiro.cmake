# Every name given in DEPS must already be a target: a misspelt name, or a
# library that sits above the caller in the layering (and so is defined after
# it), stops the configuration instead of being left out of the link.
function(kiro_require_targets who)
  foreach(dep IN LISTS ARGN)
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "${who}: '${dep}' is not a library defined before it "
        "(misspelt, not yet in KIRO_SUBSYSTEMS, or above it in the layering)")
    endif()
  endforeach()
endfunction()

# kiro_library(NAME [DEPS lib...]): a static library of every .cpp in the
# current source directory, named kiro_NAME, built without exceptions. DEPS
# names the kiro_* libraries below it that it uses.
function(kiro_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    message(FATAL_ERROR "kiro_${name}: no sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  kiro_require_targets(kiro_${name} ${ARG_DEPS})
  add_library(kiro_${name} STATIC ${srcs})
  target_include_directories(kiro_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(kiro_${name} PRIVATE -fno-exceptions)
  target_link_libraries(kiro_${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY KIRO_LIBRARIES kiro_${name})
endfunction()

# kiro_test(NAME [DEPS lib...]): one GoogleTest binary for each *_test.cpp
# in the current source directory (target NAME_<file>), each registered
# with ctest, so that one component's tests build on their own.
function(kiro_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  kiro_require_targets(${name} ${ARG_DEPS})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src IN LISTS srcs)
    get_filename_component(stem ${src} NAME_WE)
    set(target ${name}_${stem})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} kiro_test_support GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      KIRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KIRO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()

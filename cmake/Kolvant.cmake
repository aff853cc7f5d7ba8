# Shared compile settings and the helpers every folder uses.

add_library(kolvant_options INTERFACE)
target_compile_options(kolvant_options INTERFACE -Wall -Wextra -Wpedantic)
if(DEFINED ENV{CI})
  target_compile_options(kolvant_options INTERFACE -Werror)
endif()
target_include_directories(kolvant_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
# The source folder is known to tests only: the programs find their files at run time.
target_compile_definitions(kolvant_options INTERFACE KOLVANT_VERSION="${PROJECT_VERSION}")

if(KOLVANT_SANITIZE)
  target_compile_options(kolvant_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kolvant_options INTERFACE -fsanitize=address,undefined)
endif()

# kolvant_library(<name> SOURCES ... DEPS ...)
function(kolvant_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kolvant_options ${ARG_DEPS})
endfunction()

# kolvant_test(<name> SOURCES ... DEPS ...): one GoogleTest program, its cases run by CTest.
function(kolvant_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kolvant_sanitizer_suppressions(${name})
  target_link_libraries(${name} PRIVATE kolvant_options kolvant_test_support ${ARG_DEPS}
    GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE KOLVANT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(EMSCRIPTEN)
    kolvant_web_node_program(${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

# Sanitizer builds of a program carry the leak suppressions for system libraries.
function(kolvant_sanitizer_suppressions target)
  if(KOLVANT_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.cpp)
  endif()
endfunction()

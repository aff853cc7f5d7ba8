# Shared compile settings and the helpers every folder uses.

add_library(kolvant_options INTERFACE)
target_compile_options(kolvant_options INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 at -O3 warns of overlapping copies inside std::string's own concatenation, where
# there are none; the warning would stop a Release build made with -Werror.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kolvant_options INTERFACE -Wno-restrict)
endif()
if(DEFINED ENV{CI})
  target_compile_options(kolvant_options INTERFACE -Werror)
endif()
target_include_directories(kolvant_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
# The source folder is known to tests only: the programs find their files at run time.
target_compile_definitions(kolvant_options INTERFACE KOLVANT_VERSION="${PROJECT_VERSION}")

# lld links the large programs of a debug or sanitizer build in well under half the time of the
# default linker; without it, the default one links.
if(NOT EMSCRIPTEN)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld KOLVANT_HAVE_LLD)
  if(KOLVANT_HAVE_LLD)
    target_link_options(kolvant_options INTERFACE -fuse-ld=lld)
  endif()
endif()

if(KOLVANT_SANITIZE)
  target_compile_options(kolvant_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kolvant_options INTERFACE -fsanitize=address,undefined)
endif()

# Which folder defines each of the game's libraries, read from the folders themselves, so a
# partial build can name the folder a library is missing from.
file(GLOB kolvant_folder_lists ${PROJECT_SOURCE_DIR}/src/*/CMakeLists.txt
  ${PROJECT_SOURCE_DIR}/src/*/*/CMakeLists.txt)
foreach(list_file IN LISTS kolvant_folder_lists)
  file(STRINGS ${list_file} defined REGEX "kolvant_library\\([A-Za-z0-9_]+")
  get_filename_component(folder ${list_file} DIRECTORY)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
  foreach(line IN LISTS defined)
    string(REGEX MATCH "kolvant_library\\(([A-Za-z0-9_]+)" _ "${line}")
    set_property(GLOBAL PROPERTY KOLVANT_FOLDER_OF_${CMAKE_MATCH_1} ${folder})
  endforeach()
endforeach()

# kolvant_require(<who> <libraries or other link items>...): every library of the game that
# <who> links must be part of this build; otherwise the configure stops, naming the folders to
# add to KOLVANT_ONLY. Link items that are not the game's libraries pass unchecked.
function(kolvant_require who)
  set(missing "")
  foreach(item IN LISTS ARGN)
    get_property(folder GLOBAL PROPERTY KOLVANT_FOLDER_OF_${item})
    if(folder AND NOT TARGET ${item})
      list(APPEND missing "${folder} (library ${item})")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "${who} needs ${missing}, which KOLVANT_ONLY leaves out: add the "
      "folder to KOLVANT_ONLY")
  endif()
endfunction()

# kolvant_library(<name> SOURCES ... DEPS ...)
function(kolvant_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  kolvant_require("Library ${name}" ${ARG_DEPS})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kolvant_options ${ARG_DEPS})
endfunction()

# kolvant_test(<name> SOURCES ... DEPS ... [COST <seconds>]): one GoogleTest program, its cases
# run by CTest. COST, about the seconds a case takes, starts the program's long cases first, so
# that on few cores they do not run alone at the end (a fresh build has no timings of its own).
function(kolvant_test name)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;DEPS" ${ARGN})
  kolvant_require("Test ${name} (KOLVANT_TESTS=OFF builds no tests)" ${ARG_DEPS})
  add_executable(${name} ${ARG_SOURCES})
  kolvant_sanitizer_suppressions(${name})
  target_link_libraries(${name} PRIVATE kolvant_options kolvant_test_support ${ARG_DEPS}
    GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE KOLVANT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(EMSCRIPTEN)
    kolvant_web_node_program(${name})
  endif()
  set(properties "")
  if(ARG_COST)
    set(properties PROPERTIES COST ${ARG_COST})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST ${properties})
endfunction()

# Sanitizer builds of a program carry the leak suppressions for system libraries.
function(kolvant_sanitizer_suppressions target)
  if(KOLVANT_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.cpp)
  endif()
endfunction()

# The browser build (emcmake): libraries from scripts/web_deps.sh's prefix, one thread, the page
# as JavaScript and WebAssembly. Included before the dependencies are looked up.

set(KOLVANT_WEB_PREFIX "" CACHE PATH "The prefix scripts/web_deps.sh built the libraries into")
if(NOT KOLVANT_WEB_PREFIX OR NOT EXISTS "${KOLVANT_WEB_PREFIX}/lib")
  message(FATAL_ERROR "Set KOLVANT_WEB_PREFIX to the prefix printed by scripts/web_deps.sh")
endif()
# Ahead of emscripten's own sysroot, whose SDL2 package would fetch a port from the internet.
list(PREPEND CMAKE_FIND_ROOT_PATH "${KOLVANT_WEB_PREFIX}")
list(PREPEND CMAKE_PREFIX_PATH "${KOLVANT_WEB_PREFIX}")
set(SDL2_DIR "${KOLVANT_WEB_PREFIX}/lib/cmake/SDL2" CACHE PATH "" FORCE)
set(ENV{PKG_CONFIG_LIBDIR} "${KOLVANT_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The server and its PostgreSQL store stay on the desktop; so do the benchmarks.
set(KOLVANT_NATIVE_ONLY_DIRS server)
set(KOLVANT_BENCH OFF CACHE BOOL "" FORCE)
# The tests that run under node: no GL context, no server, no audio device.
set(KOLVANT_WEB_TEST_DIRS engine/core engine/tween engine/physics engine/input engine/prefs backend run)

# Threads are never started on the page: the library's stubs are enough.
if(NOT TARGET Threads::Threads)
  add_library(Threads::Threads INTERFACE IMPORTED)
endif()
set(Threads_FOUND TRUE)
set(CMAKE_THREAD_LIBS_INIT "")

# The settings loader and the routines report errors as exceptions inside the library.
# The compiler is newer than its library: coroutines come from std::experimental on purpose.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

# A program that runs under node (the tests): the real file system, and main's result as the
# exit code.
function(kolvant_web_node_program target)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node)
endfunction()

# The game as a page: WebGL2, the browser's OpenAL and fetch, saves on IndexedDB, and the files
# the game reads at start packed beside it.
function(kolvant_web_page target)
  set(web ${PROJECT_SOURCE_DIR}/web)
  set(fonts /usr/share/fonts/truetype/dejavu)
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFETCH=1
    -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency,UTF8ToString -lidbfs.js -lopenal
    "SHELL:--pre-js ${web}/kolvant_pre.js"
    "SHELL:--preload-file ${fonts}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
    "SHELL:--preload-file ${fonts}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/config@/kolvant/config")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/kolvant_pre.js)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  # The page and its look sit beside the program.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web}/index.html ${web}/kolvant.css
      $<TARGET_FILE_DIR:${target}>)
endfunction()

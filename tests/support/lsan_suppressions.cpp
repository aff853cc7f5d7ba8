// Leaks inside system graphics, windowing and font libraries at exit, never ours: compiled into
// every sanitizer-built program so no environment variable is needed.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\n"
           "leak:libEGL_mesa\n"
           "leak:libgallium\n"
           "leak:dri\n"
           "leak:libSDL2\n"
           "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libX11\n"
           "leak:libLLVM\n";
}

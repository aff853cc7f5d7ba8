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

// The leak checker's tracer follows the dynamic TLS of every thread; for the GL driver's
// dlopen-ed libraries it can read a stale block address and crash at exit (depending on how
// the environment lays out memory). Their TLS holds nothing of ours.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

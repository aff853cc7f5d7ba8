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

// This toolchain's sanitizer runtime takes a thread-local block of a library loaded at run time
// (the GL driver's) that malloc happened to place 16 bytes into a page for an old C library's
// header, reads a bogus range from the two words before it, and the leak checker crashes
// scanning that range at exit. Which heap slot the block gets depends on how many driver threads
// ran, so it struck on 2-core machines only. Without the interception the blocks are still
// scanned, reached through each thread's table of them; no leak goes unseen
// (leak_check_test.cpp holds both).
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

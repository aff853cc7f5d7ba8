// A library loaded at run time with thread-local storage, as the GL driver is: each thread's
// block of it comes from malloc the first time the thread touches it.
extern "C" void** kolvant_probe_slot() {
    static thread_local void* slot = nullptr;
    return &slot;
}

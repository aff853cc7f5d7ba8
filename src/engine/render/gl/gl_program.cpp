/*
 * Turns a pair of shader sources into a GL program, taking the binary kept by an earlier run where
 * it can and compiling otherwise. OpenProgramStore needs a current context, since it ties the
 * store to that driver's strings. BuildProgram asks FromStore first; if that yields nothing it
 * compiles, links and gives the result to Keep for the next run. Failures are logged and a program
 * id still comes back, so callers have no error path. Under Emscripten there is no store and the
 * sources are compiled each time.
 */
#include "engine/render/gl/gl_program.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/startup_trace.h"

namespace kolvant::gl {

namespace {

// Returns the shader even when compiling failed. The program it is attached to then fails to link,
// which BuildProgram logs as well.
GLuint Compile(GLenum type, const std::string& source) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048];
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        Log::Error("Shader failed to compile: {}", info);
    }
    return s;
}

bool Linked(GLuint program) {
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok != 0;
}

#ifndef __EMSCRIPTEN__
// glGetString gives null on an error, and a std::string must not be built from null.
const char* GlString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

// The kept binary, if the driver takes it; a refused one is forgotten.
GLuint FromStore(const std::string& vertex, const std::string& fragment,
                 const ProgramBinaryStore& store) {
    // Returning 0 means "compile it instead", as GL does not use 0 as a program name.
    const std::optional<ProgramBinary> binary = store.Load(vertex, fragment);
    if (!binary) return 0;
    // Earlier errors are not this load's; a lost context repeats its error, hence the bound.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLuint p = glCreateProgram();
    glProgramBinary(p, binary->format, binary->bytes.data(),
                    static_cast<GLsizei>(binary->bytes.size()));
    // An unknown format raises a GL error, while a binary from another driver build may only leave
    // the link status false, so both are asked.
    if (glGetError() == GL_NO_ERROR && Linked(p)) return p;
    glDeleteProgram(p);
    store.Discard(vertex, fragment);
    Log::Info("The driver refused a kept program; compiling it again");
    return 0;
}

// Saving is a best effort: on any trouble it returns without a word and the program, already
// linked, is used as it is.
void Keep(GLuint program, const std::string& vertex, const std::string& fragment,
          const ProgramBinaryStore& store) {
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    ProgramBinary binary;
    binary.bytes.resize(static_cast<size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &written, &format, binary.bytes.data());
    if (glGetError() != GL_NO_ERROR || written <= 0) return;
    // The driver may write fewer bytes than the length it announced, so the unused tail is cut off
    // before saving.
    binary.bytes.resize(static_cast<size_t>(written));
    binary.format = format;
    store.Save(vertex, fragment, binary);
}
#endif

}  // namespace

std::unique_ptr<ProgramBinaryStore> OpenProgramStore(const std::string& folder) {
#ifdef __EMSCRIPTEN__
    // The browser's GL keeps no program binaries.
    (void)folder;
    return nullptr;
#else
    if (folder.empty()) return nullptr;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0) {
        Log::Info("The driver offers no program binaries; every program is compiled");
        return nullptr;
    }
    // A binary is only good for the driver build that made it.
    std::string driver = GlString(GL_VENDOR);
    // The line breaks keep the strings apart: without them "ab" and "c" would read the same as "a"
    // and "bc".
    for (GLenum name : {GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION}) {
        driver += '\n';
        driver += GlString(name);
    }
    return std::make_unique<ProgramBinaryStore>(folder, std::move(driver));
#endif
}

GLuint BuildProgram(const std::string& vertex, const std::string& fragment, std::string_view name,
                    const ProgramBinaryStore* store) {
    const double began = StartupTrace::On() ? StartupTrace::NowMs() : 0;
    auto traced = [&](const char* how) {
        if (StartupTrace::On())
            StartupTrace::MarkTook("program " + std::string(name) + how,
                                   StartupTrace::NowMs() - began);
    };
#ifdef __EMSCRIPTEN__
    (void)store;
#else
    if (store) {
        if (GLuint p = FromStore(vertex, fragment, *store)) {
            traced(" loaded");
            return p;
        }
    }
#endif
    GLuint p = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vertex);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(p, v);
    glAttachShader(p, f);
#ifndef __EMSCRIPTEN__
    // The hint takes effect at the next link, so it has to come before glLinkProgram.
    if (store) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
    glLinkProgram(p);
    // An attached shader is only marked here; GL frees it once the program itself is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    if (!Linked(p)) {
        char info[2048];
        glGetProgramInfoLog(p, sizeof info, nullptr, info);
        Log::Error("Shader failed to link: {}", info);
    }
#ifndef __EMSCRIPTEN__
    else if (store) {
        Keep(p, vertex, fragment, *store);
    }
#endif
    traced(" compiled");
    return p;
}

}  // namespace kolvant::gl

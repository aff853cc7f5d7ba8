// Linking a GL program from its sources, or loading it from the binaries kept by an earlier run
// when the driver offers program binaries and accepts the one kept.
#pragma once

#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/gl/program_binary_store.h"

namespace kolvant::gl {

/// The store for the current context's driver in `folder`, or null when `folder` is empty or
/// the driver has no program binary formats.
std::unique_ptr<ProgramBinaryStore> OpenProgramStore(const std::string& folder);

/// A linked program (failures are logged; the program is then one that draws nothing). `name`
/// is for the log and the start-up trace.
GLuint BuildProgram(const std::string& vertex, const std::string& fragment, std::string_view name,
                    const ProgramBinaryStore* store);

}  // namespace kolvant::gl

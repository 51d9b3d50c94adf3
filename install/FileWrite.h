// Writing the files the installation makes (settings files, menu entries, the unit) whole or
// not at all: the content goes to a temporary file beside the target, is synced, and is then
// renamed over the target or, for a file that must not replace one, linked in only when the
// name is still free. A failure leaves no temporary file and the old file, if any, untouched.
// Any thread.
#pragma once

#include "install/FileCopy.h"

#include <string>
#include <string_view>

namespace gw::install {

// Writes `content` to `path` with `mode` (less nothing: the mode is set as given), replacing an
// existing file; the folder must exist.
CopyFailure WriteFileReplacing(const std::string& path, std::string_view content, unsigned mode);

enum class FirstWrite { Written, AlreadyThere, Failed };
// Writes `content` to `path` with `mode` only when no file of that name exists, also when
// another writer gets there at the same moment. `failure` says why on Failed.
FirstWrite WriteFileIfAbsent(const std::string& path, std::string_view content, unsigned mode,
                             CopyFailure& failure);

}  // namespace gw::install

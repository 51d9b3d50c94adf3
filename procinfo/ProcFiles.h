// Small readers for /proc-style files, which report a size of 0 and must be read to the end.
#pragma once

#include <cstddef>
#include <string>

namespace gw {

// Reads the whole file, at most `limit` bytes. Returns 0, or the errno value of the failure.
int ReadProcFile(const std::string& path, std::string& content, std::size_t limit = 16u << 20);

// The target of a symbolic link. Returns 0, or the errno value of the failure.
int ReadProcLink(const std::string& path, std::string& target);

}  // namespace gw

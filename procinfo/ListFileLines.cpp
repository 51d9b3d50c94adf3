/*
 * Reads the file in binary mode with fgets into a 520-byte buffer, so a line longer than 519 bytes
 * becomes several entries. A trailing LF or CR LF is trimmed. The result replaces `lines` only
 * after the whole file has been read.
 */
#include "ListFileLines.h"

#include <cstdio>
#include <cstring>

namespace gw {

bool ReadListFileLines(const std::string& path, std::vector<std::string>& lines) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<std::string> read;
  char buffer[520];
  while (std::fgets(buffer, sizeof buffer, file)) {
    std::size_t length = std::strlen(buffer);
    if (length > 0 && buffer[length - 1] == '\n') {
      --length;
      if (length > 0 && buffer[length - 1] == '\r') --length;
    }
    read.emplace_back(buffer, length);
  }
  std::fclose(file);
  lines = std::move(read);
  return true;
}

}  // namespace gw

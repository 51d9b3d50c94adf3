#include "TextFile.h"

#include "Paths.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {
namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool CloseChecked(int fd) {
  // close() may report a deferred write error; EINTR still releases the descriptor on Linux.
  return ::close(fd) == 0 || errno == EINTR;
}

std::string_view LineEndText(LineEnd lineEnd) { return lineEnd == LineEnd::CRLF ? "\r\n" : "\n"; }

// The file the name finally refers to: replacing a settings file that is a symbolic link
// must replace the file it points at, not turn the link into a plain file.
std::string ReplacementTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return path;
  return resolved;
}

// A name for the temporary file beside `target` that no other writer in this or another
// process uses at the same moment; created with O_EXCL, so a clash is only a retry.
std::string TemporaryName(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const SplitPath split = SplitDirectory(target);
  const std::string directory = split.directory.empty() ? "." : split.directory;
  const std::string prefix = directory == "/" ? "/" : directory + "/";
  return prefix + "." + split.file + ".tmp-" + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + "-" + std::to_string(attempt);
}

bool SyncDirectoryOf(const std::string& path) {
  const SplitPath split = SplitDirectory(path);
  const std::string directory = split.directory.empty() ? "." : split.directory;
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a directory (EINVAL); the rename is then as durable as they allow.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return synced;
}

}  // namespace

LineEnd DominantLineEnd(std::string_view content) {
  std::size_t crlf = 0;
  std::size_t lf = 0;
  for (std::size_t at = content.find('\n'); at != std::string_view::npos; at = content.find('\n', at + 1)) {
    if (at > 0 && content[at - 1] == '\r') {
      ++crlf;
    } else {
      ++lf;
    }
  }
  return crlf > lf ? LineEnd::CRLF : LineEnd::LF;
}

bool ReadTextFile(const std::string& path, std::string& content, std::size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;  // includes EISDIR for a folder
    }
    if (got == 0) break;
    // Counted as it comes, so a file that grows or never ends (a device) is not read on.
    if (static_cast<std::size_t>(got) > maxBytes - text.size()) {
      ::close(fd);
      errno = EFBIG;
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  content = std::move(text);
  return true;
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines, std::size_t maxBytes) {
  std::string text;
  if (!ReadTextFile(path, text, maxBytes)) return false;
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    std::size_t length = end - start;
    if (length > 0 && text[start + length - 1] == '\r') --length;
    result.emplace_back(text, start, length);
    start = next;
  }
  lines = std::move(result);
  return true;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view content, unsigned mode) {
  if (path.empty()) return false;
  const std::string target = ReplacementTarget(path);

  struct stat existing;
  const bool hadFile = ::stat(target.c_str(), &existing) == 0;
  if (hadFile && !S_ISREG(existing.st_mode)) return false;

  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(target, attempt);
    // A new file gets `mode` as the umask allows, like any file the user creates.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                static_cast<mode_t>(mode & 07777));
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  bool ok = true;
  if (hadFile) {
    // Keep the old file's owner (where we may) and its permissions.
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
      (void)::fchown(fd, existing.st_uid, existing.st_gid);
    }
    ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
  }
  ok = ok && WriteAll(fd, content) && ::fsync(fd) == 0;
  ok = CloseChecked(fd) && ok;
  if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The new content is in place; without the folder's sync a crash could still bring back the old one.
  return SyncDirectoryOf(target);
}

bool WriteTextLinesAtomically(const std::string& path, const std::vector<std::string>& lines,
                              LineEnd lineEnd, unsigned mode) {
  const std::string_view end = LineEndText(lineEnd);
  std::string content;
  for (const std::string& line : lines) {
    content += line;
    content += end;
  }
  return ReplaceFileAtomically(path, content, mode);
}

bool AppendTextLine(const std::string& path, std::string_view line, LineEnd lineEnd, bool sync) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // One write for the line and its end, so lines appended by several writers never interleave.
  std::string record(line);
  record += LineEndText(lineEnd);
  struct stat before;
  const bool sized = ::fstat(fd, &before) == 0;
  bool ok = WriteAll(fd, record);
  if (!ok && sized) {
    // A full disk or a file-size limit took part of the line: undo it, so that it cannot run
    // into the next line written.
    const int error = errno;
    [[maybe_unused]] const int undone = ::ftruncate(fd, before.st_size);
    errno = error;
  }
  if (ok && sync) ok = ::fdatasync(fd) == 0;
  ok = CloseChecked(fd) && ok;
  return ok;
}

}  // namespace gw

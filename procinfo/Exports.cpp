// The exported functions: thin C wrappers that read the real clock, the user's locale and
// profile, the configured process-table root and the host's system-action seam, and hand
// them to the library's C++ parts.
#include <unistd.h>

#include <QListWidget>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>

#include "CountryFormat.h"
#include "ListFileLines.h"
#include "ModuleListing.h"
#include "ProcessQueries.h"
#include "ShutdownNotice.h"
#include "SnapshotWalk.h"
#include "TextModePrograms.h"
#include "gwprinfo.h"
#include "platform/Process.h"

namespace {

bool CopyOut(std::string_view text, char* buffer, std::size_t size) {
  // The terminating NUL needs one byte, so 5 characters need a size of at least 6. A size of 0 is
  // rejected before anything is written.
  if (text.size() >= size) return false;
  if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return true;
}

}  // namespace

extern "C" {

unsigned short PitQueryProcInstance(const char* programPath) {
  if (!programPath) return 0;
  const auto result = gw::CountProgramInstances(gw::ProcessTableRoot(), programPath, stdout);
  // A nonzero error is returned in place of the count.
  if (result.error != 0) return static_cast<unsigned short>(result.error);
  // Counts above 65535 are capped at 65535 instead of wrapping in the unsigned short.
  return static_cast<unsigned short>(std::min<unsigned>(result.count, std::numeric_limits<unsigned short>::max()));
}

const char* MemFromHmem(unsigned short memoryHandle, const gw::ProcessSnapshot* snapshot) {
  return snapshot ? gw::SharedMemoryName(*snapshot, memoryHandle) : "";
}

void ListModules(unsigned short moduleHandle, unsigned short depth, char mark) {
  gw::ProcessSnapshot snapshot;
  // Any true result from taking the snapshot ends the call before anything is printed.
  if (gw::TakeSnapshotForWalk(snapshot, gw::ProcessTableRoot(), gw::ProcessSnapshot::Detail::Mappings, nullptr)) {
    return;
  }
  std::string text;
  gw::ModuleListing(snapshot).List(moduleHandle, depth, mark, text);
  std::fputs(text.c_str(), stdout);
  // The listing is flushed so that it reaches stdout before the call returns.
  std::fflush(stdout);
}

unsigned long PitLogProcessInfo(const char* fileName) {
  if (!fileName || !*fileName) return EINVAL;
  const std::string path = gw::ShutdownNoticePath(fileName);
  if (path.empty()) return ENOENT;  // no install directory: nowhere to write
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own tm instead of a shared static one.
  localtime_r(&now, &local);
  return static_cast<unsigned long>(
      gw::WriteShutdownNotice(path, gw::ProcessTableRoot(), local, gw::CurrentCountryFormat(), stdout));
}

unsigned long PitKillVIOWindows(void) {
  return static_cast<unsigned long>(
      gw::EndTextModePrograms(gw::ProcessTableRoot(), ::getpid(), gw::CurrentSystemActions(), gw::EndWait{}, stdout));
}

const char* GetProcessNameFromMteHandle(unsigned short moduleHandle, const gw::ProcessSnapshot* snapshot,
                                        const void* /*unused*/) {
  return snapshot ? snapshot->ModuleName(moduleHandle) : gw::kUnknownProcess;
}

int PitListProcessInfo(QListWidget* listBox, const char* path) {
  if (!listBox || !path) return 0;
  std::vector<std::string> lines;
  if (!gw::ReadListFileLines(path, lines)) return 0;
  for (const auto& line : lines)
    listBox->addItem(QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size())));
  return static_cast<int>(lines.size());
}

int PitGetPID(pid_t pid) {
  // Zero and negative values are not single process ids, so they report "not running" without a
  // lookup.
  if (pid <= 0) return 0;
  return gw::ProcessIsRunning(gw::ProcessTableRoot(), pid, stdout) ? 1 : 0;
}

const char* SemFromIdx(unsigned short index, const gw::ProcessSnapshot* snapshot) {
  if (!snapshot) return "";
  return gw::SemaphoreName(*snapshot, index, stdout);
}

char* ParsePathFromFileName(const char* path, char* directory, std::size_t directorySize, char* fileName,
                            std::size_t fileNameSize) {
  // Usable output buffers are emptied first, so every early return leaves them as empty strings.
  if (directory && directorySize) directory[0] = '\0';
  if (fileName && fileNameSize) fileName[0] = '\0';
  if (!path || !directory || !fileName) return nullptr;
  const std::string_view whole(path);
  // Both '/' and '\\' count as separators, and the last one splits the path: "a/b\\c" gives "a/b"
  // and "c". Without a separator, the folder is "" and the name is the whole path.
  const auto separator = whole.find_last_of("/\\");
  std::string_view folder;
  std::string_view name = whole;
  if (separator != std::string_view::npos) {
    // A file in the root folder keeps the root as its directory.
    folder = whole.substr(0, separator == 0 ? 1 : separator);
    name = whole.substr(separator + 1);
  }
  // If either part does not fit, both buffers are emptied and null is returned; on success the
  // directory buffer is returned.
  if (!CopyOut(folder, directory, directorySize) || !CopyOut(name, fileName, fileNameSize)) {
    if (directorySize) directory[0] = '\0';
    if (fileNameSize) fileName[0] = '\0';
    return nullptr;
  }
  return directory;
}

}  // extern "C"

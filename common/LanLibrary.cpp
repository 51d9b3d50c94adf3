/*
 * Finds the LAN library's entry points by name on each call and asks it for the workstation
 * record, using a fixed zeroed buffer. Each of the record's four text pointers is checked to lie
 * inside that buffer and end there before it is copied into a string. The library name is the only
 * shared state, behind a mutex. The computer and domain getters each run a whole query.
 */
#include "common/LanLibrary.h"

#include "common/GwLan.h"

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace {

// Guards the library name, since any thread may set it or load by it.
std::mutex g_nameMutex;
std::string g_libraryName = GWLAN_LIBRARY_NAME;

// The workstation call's buffer: the record and its four texts.
constexpr std::uint32_t kWorkstationBufferSize = 1106;

// A text the library placed in `buffer`: it must start there and end there.
bool CopyText(const char* text, const char* buffer, std::string& out) {
  // Rejects a pointer outside the buffer. The strnlen is bounded by the room left, so a text with
  // no zero byte before the end is refused instead of being read past it.
  if (text == nullptr || text < buffer || text >= buffer + kWorkstationBufferSize) return false;
  const size_t room = static_cast<size_t>(buffer + kWorkstationBufferSize - text);
  const size_t length = strnlen(text, room);
  if (length == room) return false;
  out.assign(text, length);
  return true;
}

}  // namespace

void* LoadLanEntry(const char* entry) {
  // The handle is never closed, so the returned entry point stays valid. Repeated dlopen of an
  // already loaded library only raises its reference count.
  void* library = ::dlopen(LanLibraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  return ::dlsym(library, entry);
}

std::optional<LanWorkstationInfo> QueryLanWorkstation() {
  const auto getInfo = reinterpret_cast<GwLanWkstaGetInfoFn>(LoadLanEntry(GWLAN_WKSTA_GET_INFO));
  if (getInfo == nullptr) return std::nullopt;
  alignas(GwLanWorkstationInfo0) char buffer[kWorkstationBufferSize] = {};
  std::uint32_t needed = 0;
  // Any result but success, buffer too small included, gives nullopt; the reported size is not
  // used.
  if (getInfo(nullptr, 0, buffer, sizeof buffer, &needed) != GWLAN_OK) return std::nullopt;
  GwLanWorkstationInfo0 record;
  // The record is copied out of the char buffer rather than read in place through a cast.
  std::memcpy(&record, buffer, sizeof record);
  LanWorkstationInfo info;
  if (!CopyText(record.rootDirectory, buffer, info.rootDirectory) ||
      !CopyText(record.computerName, buffer, info.computerName) ||
      !CopyText(record.userName, buffer, info.userName) ||
      !CopyText(record.lanGroup, buffer, info.lanGroup)) {
    return std::nullopt;
  }
  return info;
}

std::string LanLibraryName() {
  std::lock_guard lock(g_nameMutex);
  return g_libraryName;
}

void SetLanLibraryName(const std::string& name) {
  std::lock_guard lock(g_nameMutex);
  g_libraryName = name;
}

std::optional<std::string> GetLanComputerName() {
  auto info = QueryLanWorkstation();
  if (!info) return std::nullopt;
  return info->computerName;
}

std::optional<std::string> GetLanDomainName() {
  auto info = QueryLanWorkstation();
  if (!info) return std::nullopt;
  return info->lanGroup;
}

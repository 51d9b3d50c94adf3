// Feeds arbitrary buffers to the request dispatcher, in TCP and local mode, through the TCP
// message assembler, with a user list present, so the login exchange's parsers see them too.
#include "server/model/AuthFile.h"
#include "server/service/MessageAssembler.h"
#include "server/service/RequestDispatcher.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

// Only what the dispatcher needs of the server; the lock is recursive for the same reason as in
// the other host doubles.
class Host : public ClientServiceHost {
 public:
  void LockServer() override { m_lock.lock(); }
  void UnlockServer() override { m_lock.unlock(); }
  int ServerMode() override { return 0; }
  void LogLine(const std::string&) override {}
  void ShowMessage(const std::string&, int) override {}
  void OnSharedMemoryMode() override {}

 private:
  std::recursive_mutex m_lock;
};

// The asker starts without a login, so the login exchange's parsers get the input.
class Asker : public ClientAsker {
 public:
  explicit Asker(bool local) : m_local(local) {}
  int SendReply(const std::string& text) override { return static_cast<int>(text.size()); }
  bool IsLocal() const override { return m_local; }
  void Leave() override {}
  std::string Description() const override { return "fuzz"; }

 private:
  bool m_local;
};

std::string UserList() {
  const std::string path = (std::filesystem::temp_directory_path() / "gw-dispatcher-fuzz-AuthFile.dat").string();
  // One user at the scram code's least iteration count, the cheapest derivation it allows for each
  // login attempt.
  gw::WriteAuthFile(path, {gw::MakeAuthLine("alice", "pw", gw::scram::kMinIterations)});
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Host host;
  static CRequestDispatcher dispatcher(host, {UserList(), std::chrono::milliseconds(0)});
  const char* text = reinterpret_cast<const char*>(data);

  // The local asker gets the whole buffer at once, and a held request is resumed until it ends
  // before the TCP pass starts.
  Asker local(true);
  dispatcher.ProcessRequests(local, text, size);
  while (local.Session().held) dispatcher.ResumeHeld(local);

  Asker tcp(false);
  CMessageAssembler assembler;
  std::string complete;
  // The TCP pass cuts the buffer into 7-byte pieces, so messages are split across Append calls; 20
  // bytes go in as 7, 7 and 6. Only a completed message reaches the dispatcher.
  for (std::size_t at = 0; at < size; at += 7) {
    const std::size_t piece = std::min<std::size_t>(7, size - at);
    if (assembler.Append(text + at, piece, complete) == CMessageAssembler::Result::Ready) {
      dispatcher.ProcessRequests(tcp, complete.data(), complete.size());
      while (tcp.Session().held) dispatcher.ResumeHeld(tcp);
    }
  }
  return 0;
}

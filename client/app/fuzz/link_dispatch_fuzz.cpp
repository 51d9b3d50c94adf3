// libFuzzer target of the client's reply dispatcher: a byte stream as the server link would
// deliver it, cut into receives at places the input chooses. Input: the first byte seeds the
// cuts, the rest is the stream. Each piece goes through CApplication::DispatchReceived as one
// receive. Nothing may crash, and the text held back between receives stays bounded (at most
// one megabyte without a terminator plus one receive).
#include "client/app/Application.h"
#include "client/app/ServerLink.h"
#include "client/app/tests/RecordingTarget.h"
#include "platform/gui/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "link_dispatch_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    // Message boxes are answered at once; nothing is shown.
    gw::SetMessageBoxSink([](const gw::MessageBoxRequest& request) { return gw::DefaultMessageBoxAnswer(request.style); });
    return true;
  }();
  static_cast<void>(quiet);
  if (size == 0) return 0;

  CApplication app;
  gw::test::RecordingTarget target;
  target.record = false;
  app.SetReplyTarget(&target);
  app.SetComputerNameSource([] { return std::string("FUZZ"); });
  app.m_bTcpMode = true;  // no link: every request fails quietly
  int lost = 0;
  app.LinkHooks().serverLost = [&] { ++lost; };

  std::uint32_t state = data[0] * 2654435761u + 1;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t at = 0;
  while (at < stream.size()) {
    state = state * 1103515245u + 12345u;
    const std::size_t piece = 1 + (state >> 16) % CServerLink::kReceiveRoom;
    const std::string_view received = stream.substr(at, piece);
    at += received.size();
    app.DispatchReceived(received);
    Check(app.CarryOverSize() <= gw::MessageStream::kMaxUnterminated + CServerLink::kReceiveRoom, "carry-over");
    const gw::ClientTables& t = app.Tables();
    Check(t.variables.Count >= 0 && t.variables.Count <= MAX_VARIABLES, "variable count");
    Check(t.events.Count >= 0 && t.events.Count <= MAX_EVENTS, "event count");
  }
  return 0;
}

// libFuzzer target of the client's reply parsers. Input: messages separated by "||", each a
// code and its body as the server sends them ("204,0,Load,0,1,0,%,40,0"); a code the client
// does not parse is given to a parser chosen by its last digit, so every parser sees every
// kind of body. One set of tables lives through the whole input, as it does in the client. After
// each message the tables must keep their promises: counts within 40, 20 and 20, display
// positions within the listed count, meters and reading variables naming a variable or -1.
#include "client/app/ReplyParsers.h"
#include "client/app/tests/RecordingTarget.h"
#include "common/LenientNumbers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string_view>

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "reply_fuzz: %s\n", what);
  std::abort();
}

void CheckTables(const gw::ClientTables& t) {
  const gw::VariableTable& v = t.variables;
  Check(v.Count >= 0 && v.Count <= MAX_VARIABLES, "variable count");
  Check(v.ListedCount >= 0 && v.ListedCount <= v.Count, "listed count");
  for (std::int32_t i = 0; i < v.Count; ++i) {
    const std::int32_t p = v.Variables[static_cast<std::size_t>(i)].DisplayPosition;
    Check(p == -1 || (p >= 1 && p <= v.ListedCount), "display position");
    const std::int32_t d = v.Variables[static_cast<std::size_t>(i)].Decimals;
    Check(d >= 0 && d <= 15, "decimals");
  }
  Check(t.events.Count >= 0 && t.events.Count <= MAX_EVENTS, "event count");
  Check(t.controls.Count >= 0 && t.controls.Count <= MAX_USER_CONTROLS, "control count");
  for (std::int32_t i = 0; i < t.controls.Count; ++i) {
    const std::int16_t n = t.controls.Controls[static_cast<std::size_t>(i)].CommandCount;
    Check(n >= 0 && n <= MAX_CONTROL_PARAMETERS, "parameter count");
  }
  for (const gw::CMeterSettings& m : t.meters) {
    Check(m.m_nVariable == -1 || v.IsVariable(m.m_nVariable), "meter variable");
  }
  for (const std::int32_t text : t.textVariables) Check(text == -1 || v.IsVariable(text), "reading variable");
}

void Dispatch(gw::ClientTables& t, gw::test::RecordingTarget& target, int code, std::string_view body) {
  switch (code) {
    case 201: gw::ParseVariables(t, target, body, false); return;
    case 204: gw::ParseVariables(t, target, body, true); return;
    case 203: gw::ParseVariableDetail(t, target, body); return;
    case 301: gw::ParseStatus(t, target, body); return;
    case 311: gw::OnServerInfoReply(t, target, body); return;
    case 321: gw::OnDisplayConfigReply(t, target, body, "FUZZ"); return;
    case 351: gw::OnUserControlsReply(t, body); return;
    case 401: gw::ParseEventDefinitions(t, body); return;
    case 402: gw::ParseEventState(t, target, body); return;
    case 403: gw::ParseAlarmUpdate(t, target, body); return;
    case 510: gw::ParseEventActionMask(t, target, body); return;
    case 515: gw::ParseEventInfo(t, target, body); return;
    case 517: gw::ParseEventInfoChanged(t, target, body); return;
    case 151: gw::StoreLoggingSettings(t, body); return;
    case 550:
    case 552: gw::ForwardRecipientReply(target, code, body); return;
    default: {
      static constexpr int kCodes[] = {201, 204, 203, 301, 311, 321, 351, 401, 402, 403};
      const int pick = (code % 10 + 10) % 10;
      Dispatch(t, target, kCodes[pick], body);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gw::ClientTables tables;  // no settings file: the fuzzer writes nothing
  gw::test::RecordingTarget target;
  target.record = false;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  int turn = 0;
  while (!input.empty()) {
    const std::size_t end = input.find("||");
    const std::string_view message = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 2);
    const std::size_t comma = message.find(',');
    const int code = LenientInt(message.substr(0, comma));
    const std::string_view body = comma == std::string_view::npos ? std::string_view() : message.substr(comma + 1);
    target.page = static_cast<gw::ShownPage>(turn++ % 6);
    target.pageReportsChange = (turn & 1) != 0;
    tables.server.mode = (turn / 2) % 2;
    Dispatch(tables, target, code, body);
    CheckTables(tables);
  }
  return 0;
}

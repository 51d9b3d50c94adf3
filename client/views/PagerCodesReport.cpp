/*
 * Builds the report as a list of lines. It starts with five "label : value" lines and a blank
 * line, then the code table with two lines for each event. The fixed 999 line follows, then a
 * legend of the SSSEEE readout. Only the labels go through translate; codes, values and event
 * texts are used as given.
 */
#include "PagerCodesReport.h"

#include "common/LenientNumbers.h"

#include <cstdio>

namespace gw {

namespace {

// A UPS identity line: at most 50 characters, "*" when the server did not tell it.
std::string IdentityText(const std::string& text) { return text.empty() ? std::string("*") : text.substr(0, 50); }

std::string Code(int event, int state) {
  char code[16];
  std::snprintf(code, sizeof code, "%02d%d", event, state);
  return code;
}

}  // namespace

std::string PagerServerId(const std::string& text) {
  char id[16];
  // The text is read as a number and printed with at least three digits: "42" gives "042" and
  // "1234" stays "1234".
  std::snprintf(id, sizeof id, "%03d", static_cast<int>(LenientInt(text)));
  return id;
}

std::vector<std::string> PagerCodesReport(const PagerReportFacts& facts,
                                          const std::function<std::string(const std::string&)>& translate) {
  const auto line = [&translate](const std::string& label, const std::string& value) {
    return translate(label) + " : " + value;
  };
  std::vector<std::string> lines;
  lines.push_back(line("Date", facts.date));
  lines.push_back(line("Server", facts.system));
  lines.push_back(line("Server ID", PagerServerId(facts.serverId)));
  lines.push_back(line("Manufacturer", IdentityText(facts.manufacturer)));
  lines.push_back(line("Model", IdentityText(facts.model)));
  lines.emplace_back(" ");
  lines.push_back("--------" + translate("Numeric Pager Codes") + "--------");
  for (std::size_t e = 0; e < facts.events.size(); ++e) {
    // Event e has its index in two digits followed by 0 for clear and 1 for set; e = 5 gives "050"
    // and "051".
    lines.push_back(Code(static_cast<int>(e), 0) + " - " + facts.events[e].first);
    lines.push_back(Code(static_cast<int>(e), 1) + " - " + facts.events[e].second);
  }
  lines.push_back("999 - Gridwarden " + translate("Application Error"));
  lines.emplace_back(" ");
  lines.push_back(translate("Pager Readout Format") + ": SSSEEE");
  lines.push_back("SSS - " + translate("Server ID"));
  lines.push_back("EEE - " + translate("Event Code"));
  return lines;
}

}  // namespace gw

// The lines of the pager codes report: a numeric pager shows a three-digit server ID followed by
// a three-digit event code, and this report tells the people who carry pagers what each code
// means. Event e (from 0) has the code "%02d0" for its clear text and "%02d1" for its set text;
// 999 is an error of the application itself.
//
// The labels pass through `translate` (the client's language file); the codes and the readout
// pattern stay as they are. Pure; any thread.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gw {

struct PagerReportFacts {
  std::string date;          // today, "MM/DD/YYYY"
  std::string system;        // the server's system name
  std::string serverId;      // the server's system identifier as received (empty: unknown)
  std::string manufacturer;  // the UPS's, empty when unknown
  std::string model;
  // Each event's clear and set texts, already translated, in table order.
  std::vector<std::pair<std::string, std::string>> events;
};

std::vector<std::string> PagerCodesReport(const PagerReportFacts& facts,
                                          const std::function<std::string(const std::string&)>& translate);

// The server ID as the report shows it: the text read as a decimal number, three digits at
// least ("7" gives "007", "" gives "000").
std::string PagerServerId(const std::string& text);

}  // namespace gw

// libFuzzer target of the log parsers. Input: the bytes of one fetched log file (any bytes:
// binary, endless lines, missing fields). Every parser's Analyze reads it, and what each
// gathered must keep its shape: rows of the parser's own width, day marks of the four
// categories only, at most 10,080 points per series and every point of a plotted slot counted.
#include "client/app/CalendarParsers.h"
#include "client/app/DataLogParser.h"
#include "client/app/EventLogParser.h"
#include "client/app/GraphDataParser.h"
#include "client/app/NetworkAlertLogParser.h"
#include "client/framework/Dialog.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Prints the broken promise and aborts, so libFuzzer records the input as a crash.
void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "log_parse_fuzz: %s\n", what);
  std::abort();
}

// Every row must hold exactly `width` cells; a table with no rows passes.
void CheckWidth(const gw::LogTable& rows, std::size_t width, const char* what) {
  for (std::size_t row = 0; row < rows.RowCount(); ++row) Check(rows.CellCount(row) == width, what);
}

// One temporary folder per process, made on first use; each input overwrites the same file in it,
// since the parsers read from a path.
const std::string& InputPath() {
  static const std::string path = [] {
    char folder[] = "/tmp/log_parse_fuzz.XXXXXX";
    if (!::mkdtemp(folder)) std::abort();
    return std::string(folder) + "/input.log";
  }();
  return path;
}

// The wide range takes in 1990 to 2037, so most dates in the input fall inside it; the narrow one
// holds only 10 to 20 March 1998, the span the graph view uses.
template <class Parser>
void SetRange(Parser& parser, bool wide) {
  parser.m_nFirstDate = wide ? 19900101 : 19980310;
  parser.m_nLastDate = wide ? 20371231 : 19980320;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = InputPath();
  {
    // The closing brace closes the stream, so the bytes are flushed before any parser opens the
    // file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The low bit of the first byte picks the date range, and the low bit of the second picks the
  // alert filter, so one corpus reaches both branches.
  const bool wide = size > 0 && (data[0] & 1) != 0;
  CDialog owner;

  CNetworkAlertLogParser alerts(LOG_NETWORK_ALERT, &owner);
  NetworkAlertLogView alertView;
  alertView.filter = size > 1 && (data[1] & 1) ? "SRV" : "(All)";
  alerts.SetView(alertView);
  SetRange(alerts, wide);
  // Every parser must report 1 whatever the bytes hold; the graph parser alone may return 0, and
  // only on overflow.
  Check(alerts.Analyze(path) == 1, "network alert log not read");
  CheckWidth(alerts.Rows(), 7, "network alert row width");

  CEventLogParser events(LOG_EVENT, &owner);
  SetRange(events, wide);
  Check(events.Analyze(path) == 1, "event log not read");
  CheckWidth(events.Rows(), 6, "event log row width");

  CDataLogParser samples(LOG_DATA, &owner);
  DataLogView dataView;
  dataView.variableColumns = 5;
  dataView.valueNames.resize(3);
  dataView.valueNames[2] = {true, {"Online", "On Battery"}};
  samples.SetView(dataView);
  SetRange(samples, wide);
  Check(samples.Analyze(path) == 1, "data log not read");
  // Three fixed cells plus the five variable columns set in dataView.
  CheckWidth(samples.Rows(), 3 + 5, "data log row width");

  CCalendarMonthParser month(LOG_EVENT, &owner);
  month.m_nFirstDate = 19980301;
  month.m_nLastDate = 19980331;
  Check(month.Analyze(path) == 1, "month not read");
  // Day bits are indexed by day of month, so entry 0 must stay clear; each entry may use only the
  // four low bits, one per category.
  Check(month.DayBits()[0] == 0, "day 0 marked");
  for (const std::uint8_t bits : month.DayBits()) Check(bits <= 15, "unknown category marked");

  CCalendarDayParser day(LOG_EVENT, &owner);
  day.SetDay("19980315");
  Check(day.Analyze(path) == 1, "day not read");
  CheckWidth(day.Rows(), 4, "day row width");

  CGraphDataParser graph(&owner);
  GraphView graphView;
  for (int i = 0; i < 4; ++i) graphView.series.emplace_back("", 1, i);
  const std::int32_t positions[4] = {1, 2, 40, 41};
  for (int i = 0; i < 4; ++i) {
    graphView.entries[static_cast<std::size_t>(i)].displayPosition = positions[i];
    graphView.series[static_cast<std::size_t>(i)].SetName("v");
    graphView.series[static_cast<std::size_t>(i)].SetVariable(i);
  }
  graphView.usedSeries = 4;
  graphView.beginDate = "03/10/1998";
  graphView.endDate = "03/20/1998";
  graph.SetView(graphView);
  SetRange(graph, wide);
  const std::int32_t result = graph.Analyze(path);
  // Overflow turns the result into 0; in either case each series stays within kChartMaxPoints and
  // its slot count matches its chart series.
  Check(result == (graph.Overflow() ? 0 : 1), "graph result");
  for (int s = 0; s < 4; ++s) {
    const std::int32_t count = graph.PointCount(s);
    Check(count >= 0 && count <= kChartMaxPoints, "graph point count");
    Check(graph.Series()[static_cast<std::size_t>(s)].GetPointCount() == count, "slot and chart counts");
  }
  // Series 3 sits at display position 41, so per this check it must gather no points.
  Check(graph.PointCount(3) == 0, "a value past the 40th plotted");
  return 0;
}

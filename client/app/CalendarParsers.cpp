/*
 * Implements the calendar's two event-log retrieval jobs and the one instance of each. The month
 * parser reads each fetched file and ORs a category bit into the byte of each day, for lines in
 * the month of the range's first date. The day parser accepts only the stems it was given and
 * turns the chosen day's lines into rows: picture code, time, translated text and translated
 * category name. Both read a line the same way: the log time first, then the category through
 * LenientInt. Each instance sits in a function-local static slot, made on first request and
 * stopped and reset by DestroyCalendarParsers.
 */
#include "CalendarParsers.h"

#include "client/app/DateTime.h"
#include "client/app/LogLineFields.h"
#include "client/app/Translate.h"
#include "client/config/IniFile.h"
#include "common/LenientNumbers.h"

#include <chrono>
#include <fstream>
#include <memory>

namespace {

std::unique_ptr<CCalendarMonthParser>& MonthParserSlot() {
  static std::unique_ptr<CCalendarMonthParser> parser;
  return parser;
}

std::unique_ptr<CCalendarDayParser>& DayParserSlot() {
  static std::unique_ptr<CCalendarDayParser> parser;
  return parser;
}

// The day list's picture code of a category: Information 5, Critical 1, Power 2, Threshold 4.
std::int32_t PictureOf(std::int32_t category) {
  switch (category) {
    case 0: return 5;
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
  }
}

// Untranslated keys; the day parser translates them through its client-text memo.
const char* CategoryName(std::int32_t category) {
  switch (category) {
    case 0: return "Information";
    case 1: return "Critical";
    case 2: return "Power";
    case 3: return "Threshold";
    default: return "Unknown";
  }
}

}  // namespace

namespace gw {

std::string TranslateThresholdText(const std::string& text, TranslationMemo& driverTexts) {
  static constexpr std::string_view kSeparator = " = ";
  // Only the first " = " splits, so "A = B = C" translates "A" and "B = C" separately.
  const std::size_t at = text.find(kSeparator);
  if (at == std::string::npos) return driverTexts.Translate(text);
  return driverTexts.Translate(text.substr(0, at)) + std::string(kSeparator) +
         driverTexts.Translate(text.substr(at + kSeparator.size()));
}

}  // namespace gw

CCalendarMonthParser::CCalendarMonthParser(std::int32_t logKind, CDialog* owner) : CTransferJob(logKind, owner) {}

// Analyze only ORs bits in, so the marks of an earlier run must be wiped here.
void CCalendarMonthParser::OnRetrievalStart() { m_dayBits.fill(0); }

std::int32_t CCalendarMonthParser::Analyze(const std::string& localFile) {
  std::ifstream in(localFile, std::ios::binary);
  if (!in.is_open()) return 0;
  // The month shown is the one the range begins in.
  const std::int32_t year = m_nFirstDate / 10000;
  // m_nFirstDate is YYYYMMDD: 19980407 gives year 1998, and 199804 % 100 gives month 4.
  const std::int32_t month = m_nFirstDate / 100 % 100;
  std::string line;
  // Abandoned is checked per line, so a stopped job quits mid-file yet still returns 1.
  while (!Abandoned() && gw::ReadLine(in, line)) {
    if (line.empty()) continue;
    gw::LogFields fields(line);
    const gw::LogTime time = gw::ReadLogTime(fields);
    const std::int32_t category = LenientInt(fields.Next());
    // Days 1..31 keep the index inside the 32-entry array, so index 0 is never marked.
    if (time.year != year || time.month != month || time.day < 1 || time.day > 31) continue;
    if (category < 0 || category > 3) continue;
    // Category 2 sets bit 1 << 2 = 4; further events of that category on the same day leave the
    // byte unchanged.
    m_dayBits[static_cast<std::size_t>(time.day)] |= static_cast<std::uint8_t>(1u << category);
  }
  return 1;
}

CCalendarDayParser::CCalendarDayParser(std::int32_t logKind, CDialog* owner)
    : CTransferJob(logKind, owner), m_driverTexts(gw::kDriverTexts), m_clientTexts(gw::kClientTexts) {}

void CCalendarDayParser::OnRetrievalStart() {
  // Rows of an earlier day would otherwise stay in front of the new ones.
  m_rows.Clear();
  // The language may have changed since the last retrieval.
  m_driverTexts.Clear();
  m_clientTexts.Clear();
}

void CCalendarDayParser::SetFileNames(const std::string& monthFile, const std::string& weekFile,
                                      const std::string& dayFile) {
  m_strMonthFile = monthFile;
  m_strWeekFile = weekFile;
  m_strDayFile = dayFile;
}

std::int32_t CCalendarDayParser::AcceptFile(const std::string& stem) {
  for (const std::string* name : {&m_strMonthFile, &m_strWeekFile, &m_strDayFile}) {
    // Skipping empty names keeps an empty stem from matching an unset name.
    if (!name->empty() && *name == stem) return 1;
  }
  return 0;
}

std::int32_t CCalendarDayParser::Analyze(const std::string& localFile) {
  if (!m_pOwner) return 0;
  std::ifstream in(localFile, std::ios::binary);
  if (!in.is_open()) return 0;
  // Only the first eight characters of the day key take part.
  const std::string day = m_strDay.substr(0, 8);
  std::string line;
  while (!Abandoned() && gw::ReadLine(in, line)) {
    if (line.empty()) continue;
    gw::LogFields fields(line);
    const gw::LogTime time = gw::ReadLogTime(fields);
    const std::int32_t category = LenientInt(fields.Next());
    const std::int32_t value = LenientInt(fields.Next());  // its whole part
    fields.Next();  // the icon: the picture follows the category here
    const std::string text(fields.Rest());
    // Month and week files hold other days too; their lines are read and then dropped here.
    if (gw::LogDateDigits(time) != day) continue;

    m_rows.AddRow();
    m_rows.AddLamp(PictureOf(category));
    m_rows.AddText(gw::FormatTimeText(std::chrono::seconds(time.SecondsOfDay()), m_view.twentyFourHour));
    // Threshold events split-translate the text and append the value's whole part, e.g. " (118)".
    if (category == 3) {
      m_rows.AddText(gw::TranslateThresholdText(text, m_driverTexts) + " (" + std::to_string(value) + ")");
    } else {
      m_rows.AddText(m_driverTexts.Translate(text));
    }
    m_rows.AddText(m_clientTexts.Translate(CategoryName(category)));
  }
  return 1;
}

CCalendarMonthParser& CalendarMonthParser(CDialog* owner) {
  auto& parser = MonthParserSlot();
  // The owner is used only when the parser is made; later calls return the existing one unchanged.
  if (!parser) parser = std::make_unique<CCalendarMonthParser>(LOG_EVENT, owner);
  return *parser;
}

CCalendarDayParser& CalendarDayParser(CDialog* owner) {
  auto& parser = DayParserSlot();
  if (!parser) parser = std::make_unique<CCalendarDayParser>(LOG_EVENT, owner);
  return *parser;
}

void DestroyCalendarParsers() {
  if (auto& parser = MonthParserSlot()) {
    // Each slot is handled only if it was made; after the reset a later request makes a fresh
    // parser.
    parser->Stop();
    parser.reset();
  }
  if (auto& parser = DayParserSlot()) {
    parser->Stop();
    parser.reset();
  }
}

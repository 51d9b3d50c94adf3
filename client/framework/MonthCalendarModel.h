// The month calendar's model: days, months, day names and styles. Each record is shared
// through a counted handle (std::shared_ptr): copying a handle adds a reference, the last
// release deletes the record. The calendar hands out copies of its handles, so a caller's
// handle keeps the record alive and sees what the control changes later. GUI thread only.
#pragma once

#include "platform/gui/Geometry.h"

#include <QPixmap>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Days in a month of the Gregorian calendar (29 for February of a leap year); 0 for a month
// outside 1 to 12.
int DaysInMonth(int month, int year);
// 1 (Sunday) to 7 (Saturday); 0 for a month outside 1 to 12 or a day outside 1 to 31.
int WeekdayOf(int day, int month, int year);

// The texts the seven name cells, `room` pixels wide by `width`, show: the whole names when
// every one fits; else every one as its language's own short name ("Di.", "mer."; a name
// without one gives its first three characters, "Wed"); in cells too narrow even for those,
// every short name cut alike to its first two characters, or to its first (a closing "." left
// off), so that no name is cut at its ends and the row reads alike.
std::array<std::string, 7> ShownDayNames(const std::array<std::string, 7>& names,
                                         const std::array<std::string, 7>& shortNames, int room,
                                         const std::function<int(const std::string&)>& width);
// The first `characters` characters of a name (0: whole).
std::string ShownDayName(const std::string& name, int characters);

// Where a style's bitmap (bitmapWidth x bitmapHeight) stands in a day cell of cellWidth x
// cellHeight whose number, centred at the bottom, takes numberWidth x numberHeight: its
// lower-left corner from the cell's. Centred in the cell while that leaves the number clear;
// else just above the number when it fits below the cell's top border, else just right of
// the number when it fits there, else above the number (its top cut by the cell): the number
// always shows.
gw::Point DayBitmapPosition(int cellWidth, int cellHeight, int bitmapWidth, int bitmapHeight, int numberWidth,
                            int numberHeight);

class CCalendarDay {
 public:
  void SetStyleKey(const std::string& key) { m_styleKey = key; }
  const std::string& GetStyleKey() const { return m_styleKey; }
  void SetDate(std::int16_t day, std::int16_t month, std::int16_t year);
  std::int16_t GetDay() const { return m_day; }
  std::int16_t GetMonth() const { return m_month; }
  std::int16_t GetYear() const { return m_year; }
  // "MM/DD/YYYY".
  std::string GetDateText() const;
  // 1 (Sunday) to 7 (Saturday).
  int GetWeekday() const;

 private:
  std::string m_styleKey;
  std::int16_t m_day = 0;
  std::int16_t m_month = 0;
  std::int16_t m_year = 0;
};

class CCalendarMonth {
 public:
  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  // Stores the month and takes its number of days for the year already set.
  void SetMonth(std::int16_t month);
  // Stores the year; February takes 29 or 28 days by it.
  void SetYear(std::int16_t year);
  std::int16_t GetMonth() const { return m_month; }
  std::int16_t GetYear() const { return m_year; }
  std::int16_t GetDayCount() const { return m_dayCount; }

 private:
  std::string m_name;
  std::int16_t m_month = 0;
  std::int16_t m_year = 0;
  std::int16_t m_dayCount = 0;
};

class CCalendarDayName {
 public:
  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  // The language's own abbreviation, shown where the whole name does not fit ("" for none).
  void SetShortName(const std::string& name) { m_shortName = name; }
  const std::string& GetShortName() const { return m_shortName; }

 private:
  std::string m_name;
  std::string m_shortName;
};

class CCalendarStyle {
 public:
  // The style owns the bitmap; a null pixmap means none.
  void SetBitmap(QPixmap bitmap) {
    m_bitmap = bitmap.isNull() ? nullptr : std::make_unique<QPixmap>(std::move(bitmap));
  }
  // Null when the style has no bitmap.
  const QPixmap* GetBitmap() const { return m_bitmap.get(); }
  void SetPattern(const std::string& pattern) { m_pattern = pattern; }
  const std::string& GetPattern() const { return m_pattern; }

 private:
  std::unique_ptr<QPixmap> m_bitmap;  // made only when given: the model needs no GUI until drawn
  std::string m_pattern;
};

using CCalendarDayRef = std::shared_ptr<CCalendarDay>;
using CCalendarMonthRef = std::shared_ptr<CCalendarMonth>;
using CCalendarDayNameRef = std::shared_ptr<CCalendarDayName>;
using CCalendarStyleRef = std::shared_ptr<CCalendarStyle>;

// Twenty styles, each with its own record from the start; the first GetCount are in use.
class CCalendarStyleTable {
 public:
  static constexpr int kMaxStyles = 20;

  CCalendarStyleTable();

  // No style in use; the records keep their patterns and bitmaps until overwritten.
  void RemoveAll() { m_count = 0; }
  // Gives the next free style the pattern; does nothing when all twenty are in use.
  void Add(const std::string& pattern);
  std::int16_t GetCount() const { return m_count; }
  // Style i (from 0) of the twenty, or a null handle outside 0 to 19.
  CCalendarStyleRef GetAt(int i) const;
  // The first style in use whose pattern matches the key, or a null handle.
  CCalendarStyleRef Match(const std::string& key) const;

 private:
  std::array<CCalendarStyleRef, kMaxStyles> m_styles;
  std::int16_t m_count = 0;
};

using CCalendarStyleTableRef = std::shared_ptr<CCalendarStyleTable>;

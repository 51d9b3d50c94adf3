// The reply parsers against the client's tables, with the windows' side recorded.
#include "RecordingTarget.h"
#include "TestSupport.h"
#include "client/app/DateTime.h"
#include "client/app/ReplyParsers.h"
#include "client/app/Translate.h"
#include "common/TranslateText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using gw::ClientTables;
using gw::ShownPage;
using gw::test::RecordingTarget;
using Calls = std::vector<std::string>;

// A 204 record: index, name, type, display mask, decimals, units, value, zone state.
std::string Definition(int index, const std::string& name, int type, const std::string& mask = "11111111",
                       int decimals = 0, const std::string& units = "", const std::string& value = "0",
                       int zone = 0) {
  return std::to_string(index) + "," + name + "," + std::to_string(type) + "," + mask + "," +
         std::to_string(decimals) + "," + units + "," + value + "," + std::to_string(zone);
}

// Language files in a private folder, English until a test picks another language.
class Languages {
 public:
  Languages(const std::string& client, const std::string& driver) : m_previous(::TranslationFolder()) {
    m_dir.Write("gward/client.lng", client);
    m_dir.Write("Drivers/driver.lng", driver);
    ::SetTranslationFolder(m_dir.File("gward"));
  }
  ~Languages() {
    gw::SetClientLanguage("EN");
    ::SetTranslationFolder(m_previous);
  }

 private:
  gw::test::TempDir m_dir;
  std::string m_previous;
};

class ParsersTest : public ::testing::Test {
 protected:
  void Define(const std::vector<std::string>& records) {
    std::string body;
    for (const auto& r : records) body += (body.empty() ? "" : ",") + r;
    gw::ParseVariables(tables, target, body, true);
    target.calls.clear();
  }
  const gw::CVariable& Var(int i) const { return tables.variables.Variables[static_cast<std::size_t>(i)]; }

  ClientTables tables;
  RecordingTarget target;
};

// ---------------------------------------------------------------------------------------------
// 204 and 201

TEST_F(ParsersTest, Reply204WithThreeVariablesWhoseDisplayMasksBeginWith1_0And1) {
  // "Reply 204 with three variables whose display masks begin with 1, 0 and 1: display
  // positions 1, -1 and 2, two listed variables."
  Define({Definition(0, "Input Voltage", 1, "10000000", 1, "V", "230.0"),
          Definition(1, "Hidden", 0, "01111111"), Definition(2, "Output Load", 0, "1", 0, "%", "40")});
  EXPECT_EQ(tables.variables.Count, 3);
  EXPECT_EQ(tables.variables.ListedCount, 2);
  EXPECT_EQ(Var(0).DisplayPosition, 1);
  EXPECT_EQ(Var(1).DisplayPosition, -1);
  EXPECT_EQ(Var(2).DisplayPosition, 2);
  EXPECT_EQ(Var(0).Name, "Input Voltage");
  EXPECT_EQ(Var(0).Units, "V");
  EXPECT_EQ(Var(0).DisplayText, "230.0");
  EXPECT_EQ(Var(2).DisplayText, "40");
  // A second registration starts the table again.
  Define({Definition(0, "Only", 0, "01")});
  EXPECT_EQ(tables.variables.Count, 1);
  EXPECT_EQ(tables.variables.ListedCount, 0);
}

TEST_F(ParsersTest, AnEnumeratedVariableWhoseUnitsHoldTwoNamesSeparatedByABarShowsTheSecondNameTranslated) {
  // "An enumerated variable whose units field holds two names separated by "|" in reply 204 and
  // the value 1 in a later 201: the display text is the translation of the second name."
  Languages languages("", "[UTILITY]\nFR=Secteur\n[ON BATTERY]\nFR=Sur batterie\n");
  gw::SetClientLanguage("FR");
  Define({Definition(0, "Power Source", 2, "1", 0, "Utility|On Battery", "0")});
  EXPECT_EQ(Var(0).Units, "Utility,On Battery");
  EXPECT_EQ(Var(0).DisplayText, "Secteur");
  gw::ParseVariables(tables, target, "0,1,2", false);
  EXPECT_EQ(Var(0).DisplayText, "Sur batterie");
  EXPECT_EQ(Var(0).ValueText, "1");
  EXPECT_EQ(Var(0).ZoneState, 2);
}

TEST_F(ParsersTest, ADateVariableWithAnEightDigitValueAndDateFormat4) {
  // "A date variable with an eight-digit value and Date Format 4: year, month and day separated
  // by "/"; with the value "None": the translated "Unknown"."
  Languages languages("[UNKNOWN]\nGE=Unbekannt\n", "");
  gw::SetClientLanguage("GE");
  gw::SetUserDateLayout(4);
  Define({Definition(0, "Battery Date", 4, "1", 0, "", "20240131")});
  EXPECT_EQ(Var(0).DisplayText, "2024/01/31");
  EXPECT_EQ(Var(0).ValueText, "20240131");
  gw::ParseVariables(tables, target, "0,None,0", false);
  EXPECT_EQ(Var(0).DisplayText, "Unbekannt");
  EXPECT_EQ(Var(0).ValueText, "Unbekannt");
  gw::SetUserDateLayout(0);
}

// A value shown in one language or date layout is shown in the next once the user changes them:
// names, value names, text values, dates and the "Unknown" of a date without one.
TEST_F(ParsersTest, ShownTextsFollowALanguageOrDateLayoutChange) {
  Languages languages("[UNKNOWN]\nFR=Inconnu\nGE=Unbekannt\nSP=Desconocido\n",
                      "[POWER SOURCE]\nFR=Source d'alimentation\nGE=Stromquelle\nSP=Fuente de alimentación\n"
                      "[BATTERY]\nFR=Batterie\nGE=Batterie\nSP=Batería\n[NOT SET]\nFR=Non défini\nGE=Nicht "
                      "festgelegt\nSP=Sin definir\n");
  gw::SetUserDateLayout(0);
  gw::SetClientLanguage("FR");
  Define({Definition(0, "Power Source", 2, "1", 0, "Utility|Battery", "1"),
          Definition(1, "Date UPS Installed", 4, "1", 0, "", "None"),
          Definition(2, "UPS Location", 3, "1", 0, "", "Not set"), Definition(3, "Last Test", 4, "1", 0, "", "20240131"),
          Definition(4, "Output Voltage", 1, "1", 1, "V", "230.46"), Definition(5, "Runtime", 0, "1", 0, "min", "NA")});
  ASSERT_EQ(Var(1).DisplayText, "Inconnu");
  struct Step {
    const char* language;
    int layout;
    const char* name;
    const char* source;
    const char* unknown;
    const char* location;
    const char* date;
  };
  for (const Step& step : {Step{"GE", 0, "Stromquelle", "Batterie", "Unbekannt", "Nicht festgelegt", "01/31/2024"},
                           Step{"SP", 2, "Fuente de alimentación", "Batería", "Desconocido", "Sin definir", "31/01/2024"},
                           Step{"EN", 5, "Power Source", "Battery", "Unknown", "Not set", "2024-01-31"}}) {
    gw::SetClientLanguage(step.language);
    gw::SetUserDateLayout(step.layout);
    gw::RefreshVariableTexts(tables.variables);
    EXPECT_EQ(Var(0).TranslatedName, step.name) << step.language;
    EXPECT_EQ(Var(0).DisplayText, step.source) << step.language;
    EXPECT_EQ(Var(0).ValueText, "1") << step.language;
    EXPECT_EQ(Var(1).DisplayText, step.unknown) << step.language;
    EXPECT_EQ(Var(2).DisplayText, step.location) << step.language;
    EXPECT_EQ(Var(3).DisplayText, step.date) << step.language;
    EXPECT_EQ(Var(4).DisplayText, "230.5") << step.language;
    EXPECT_FALSE(Var(5).Available) << step.language;
    EXPECT_EQ(Var(5).DisplayText, "NA") << step.language;
  }
  gw::SetUserDateLayout(0);
}

TEST_F(ParsersTest, ValueTextsByTypeIncludingTheHeldRanges) {
  gw::SetUserDateLayout(0);
  const struct {
    int type;
    int decimals;
    const char* units;
    const char* value;
    const char* display;
    const char* valueText;
    int heldDecimals;
  } cases[] = {
      {0, 0, "", "42", "42", "42", 0},
      // "A fixed-point variable with 2 decimals and a value with three decimals: display and
      // value text rounded to two decimals."
      {1, 2, "V", "12.346", "12.35", "12.35", 2},
      {1, 0, "", "7.6", "8", "8", 0},
      // Decimals outside 0..15 are held to that range.
      {1, 40, "", "1.5", "1.500000000000000", "1.500000000000000", 15},
      {1, -3, "", "1.5", "2", "2", 0},
      {2, 0, "Off|On|Test", "2", "Test", "2", 0},
      {2, 0, "Off|On", "9", "On", "9", 0},  // past the end: the last name
      // A negative value, or no names at all, gives an empty text.
      {2, 0, "Off|On", "-1", "", "-1", 0},
      {2, 0, "", "0", "", "0", 0},
      {3, 0, "", "Self test passed", "Self test passed", "Self test passed", 0},
      {4, 0, "", "19991231", "12/31/1999", "19991231", 0},
      // Not eight digits: shown as it came.
      {4, 0, "", "1999123", "1999123", "1999123", 0},
      {4, 0, "", "1999-12-31", "1999-12-31", "1999-12-31", 0},
      {4, 0, "", "", "Unknown", "Unknown", 0},
  };
  for (const auto& c : cases) {
    Define({Definition(0, "X", c.type, "1", c.decimals, c.units, c.value)});
    EXPECT_EQ(Var(0).DisplayText, c.display) << c.type << " " << c.value;
    EXPECT_EQ(Var(0).ValueText, c.valueText) << c.type << " " << c.value;
    EXPECT_EQ(Var(0).Decimals, c.heldDecimals) << c.decimals;
  }
}

// A reading the UPS does not give comes as "NA" in every type, in 204 and in 201: it is shown
// as "NA" and flagged, never as 0.0 or the first value name; the next real value clears it.
TEST_F(ParsersTest, ReadingTheUpsDoesNotGiveIsShownAsNotAvailableInEveryType) {
  gw::SetUserDateLayout(0);
  const struct {
    int type;
    int decimals;
    const char* units;
    const char* value;  // a real value afterwards
    const char* display;
  } cases[] = {
      {0, 0, "%", "42", "42"},
      {1, 1, "V", "230.04", "230.0"},
      {2, 0, "Utility|Battery", "1", "Battery"},
      {3, 0, "", "UPSSIM; INC.", "UPSSIM; INC."},
      {4, 0, "", "19991231", "12/31/1999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Define({Definition(0, "X", c.type, "1", c.decimals, c.units, "NA")});
    EXPECT_FALSE(Var(0).Available);
    EXPECT_EQ(Var(0).DisplayText, "NA");
    EXPECT_EQ(Var(0).ValueText, "NA");
    gw::ParseVariables(tables, target, std::string("0,") + c.value + ",3", false);
    EXPECT_TRUE(Var(0).Available);
    EXPECT_EQ(Var(0).DisplayText, c.display);
    gw::ParseVariables(tables, target, "0,NA,0", false);
    EXPECT_FALSE(Var(0).Available);
    EXPECT_EQ(Var(0).DisplayText, "NA");
    EXPECT_EQ(Var(0).ValueText, "NA");
    EXPECT_EQ(Var(0).ZoneState, 0);
  }
}

TEST_F(ParsersTest, Reply204With41RecordsKeepsTheCountAt40) {
  // The count grew before the index was tested, so a 41st record left 41 and later loops read
  // past the table.
  std::vector<std::string> records;
  for (int i = 0; i < 41; ++i) records.push_back(Definition(i, "V" + std::to_string(i), 0));
  Define(records);
  EXPECT_EQ(tables.variables.Count, 40);
  EXPECT_EQ(tables.variables.ListedCount, 40);
  EXPECT_EQ(Var(39).Name, "V39");
  // A 201 for index 40 is past the table: ignored, and the parse ends there.
  gw::ParseVariables(tables, target, "40,5,0,39,7,0", false);
  EXPECT_EQ(Var(39).ValueText, "0");
}

TEST_F(ParsersTest, Reply204EndsAtANegativeIndexAGapARepeatOrAMissingField) {
  const struct {
    std::vector<std::string> records;
    int count;
  } cases[] = {
      {{Definition(0, "A", 0), Definition(-1, "B", 0), Definition(1, "C", 0)}, 1},
      {{Definition(0, "A", 0), Definition(2, "B", 0)}, 1},
      {{Definition(0, "A", 0), Definition(0, "B", 0), Definition(1, "C", 0)}, 1},  // a repeat
      {{Definition(0, "A", 0), "1,B,0,1,0,,5"}, 1},  // the second record has no zone state
      {{"-5,A,0,1,0,,5,0"}, 0},
  };
  for (const auto& c : cases) {
    Define(c.records);
    EXPECT_EQ(tables.variables.Count, c.count) << c.records.size();
  }
}

TEST_F(ParsersTest, Reply201UpdatesTheValuesAndTellsThePageShown) {
  Define({Definition(0, "A", 0), Definition(1, "B", 1, "1", 1), Definition(2, "C", 0)});
  const struct {
    ShownPage page;
    bool change;
    const char* body;
    Calls calls;
  } cases[] = {
      {ShownPage::Variables, true, "0,10,1,1,2.26,0",
       {"UpdateVariable 0 0", "UpdateVariable 1 0", "RefreshStatusBar 1", "ShowMainWindow"}},
      {ShownPage::Variables, false, "2,3,0", {"UpdateVariable 2 0", "ShowMainWindow"}},
      {ShownPage::Summary, true, "2,3,0", {"UpdateVariable 2 0", "ShowMainWindow"}},
      {ShownPage::Events, false, "2,3,0", {"ShowMainWindow"}},
      // A negative index, or one past the count, ends the parse.
      {ShownPage::Variables, false, "-1,9,0,0,9,0", {"ShowMainWindow"}},
      {ShownPage::Variables, false, "0,11,0,3,9,0,1,9,0", {"UpdateVariable 0 0", "ShowMainWindow"}},
  };
  for (const auto& c : cases) {
    target.calls.clear();
    target.page = c.page;
    target.pageReportsChange = c.change;
    gw::ParseVariables(tables, target, c.body, false);
    EXPECT_EQ(target.calls, c.calls) << c.body;
  }
  EXPECT_EQ(Var(0).ValueText, "11");
  EXPECT_EQ(Var(0).ZoneState, 0);
  EXPECT_EQ(Var(1).ValueText, "2.3");
  EXPECT_EQ(Var(1).ZoneState, 0);
  EXPECT_EQ(Var(2).ValueText, "3");
}

TEST_F(ParsersTest, AShorterVariableListLeavesNoMeterOrReadingOnAVariableItNoLongerHas) {
  Define({Definition(0, "A", 0), Definition(1, "B", 0), Definition(2, "C", 0)});
  gw::OnDisplayConfigReply(tables, target, "2,1,-1,-1,2,0,-1,-1,-1,-1,-1", "ALPHA");
  Define({Definition(0, "A", 0), Definition(1, "B", 0)});
  EXPECT_EQ(tables.meters[0].m_nVariable, -1);
  EXPECT_EQ(tables.meters[1].m_nVariable, 1);
  EXPECT_EQ(tables.textVariables[0], -1);
  EXPECT_EQ(tables.textVariables[1], 0);
}

TEST_F(ParsersTest, Reply204AlsoTellsThePageShownSoTheSummaryIsRedrawn) {
  target.page = ShownPage::Summary;
  gw::ParseVariables(tables, target, Definition(0, "A", 0) + "," + Definition(1, "B", 0), true);
  EXPECT_EQ(target.calls, (Calls{"UpdateVariable 0 0", "UpdateVariable 1 0", "ShowMainWindow"}));
}

TEST_F(ParsersTest, WithoutTheMainDialogTheVariablesAreLeftAlone) {
  target.mainDialog = false;
  gw::ParseVariables(tables, target, Definition(0, "A", 0), true);
  EXPECT_EQ(tables.variables.Count, 0);
  EXPECT_TRUE(target.calls.empty());
}

// ---------------------------------------------------------------------------------------------
// 203 and the meters' own limits

TEST_F(ParsersTest, Reply203ForAVariableOnMeters1And3BothMetersTakeTheRangeOnce) {
  // "Reply 203 for a variable on meters 1 and 3: both meters take the range once; later 203
  // replies change only the zone bounds; "MIN" and "MAX" bounds follow the meter's own range."
  Define({Definition(0, "A", 0), Definition(1, "B", 0)});
  tables.meters[0].m_nVariable = 1;
  tables.meters[2].m_nVariable = 1;
  tables.meters[3].m_nVariable = 0;
  target.page = ShownPage::Summary;

  gw::ParseVariableDetail(tables, target, "1,0,100,0,10,10,20,20,100");
  for (int m : {0, 2}) {
    EXPECT_EQ(tables.MeterMinimum(m), 0);
    EXPECT_EQ(tables.MeterMaximum(m), 100);
    // The zones: fields 8, 9, 6, 7, 4 and 5.
    EXPECT_EQ(tables.meters[static_cast<std::size_t>(m)].m_fZones, (std::array<float, 6>{20, 100, 10, 20, 0, 10}));
  }
  EXPECT_FALSE(tables.serverRanges[3].minimumKnown);
  EXPECT_EQ(target.calls, (Calls{"UpdateVariable 1 1", "RefreshStatusBar 1"}));

  target.calls.clear();
  gw::ParseVariableDetail(tables, target, "1,50,150,MIN,30,30,60,60,MAX");
  EXPECT_EQ(tables.MeterMinimum(0), 0);
  EXPECT_EQ(tables.MeterMaximum(0), 100);
  EXPECT_EQ(tables.meters[2].m_fZones, (std::array<float, 6>{60, 100, 30, 60, 0, 30}));
  EXPECT_EQ(target.calls, (Calls{"UpdateVariable 1 1", "RefreshStatusBar 1"}));

  // The same reply again changes nothing and tells nobody.
  target.calls.clear();
  gw::ParseVariableDetail(tables, target, "1,50,150,MIN,30,30,60,60,MAX");
  EXPECT_TRUE(target.calls.empty());

  // "MIN" and "MAX" follow a meter's own limits.
  tables.meters[2].m_bMinimumSet = true;
  tables.meters[2].m_nMinimum = -5;
  tables.meters[2].m_bMaximumSet = true;
  tables.meters[2].m_nMaximum = 500;
  gw::ParseVariableDetail(tables, target, "1,50,150,MIN,30,30,60,60,MAX");
  EXPECT_EQ(tables.meters[2].m_fZones, (std::array<float, 6>{60, 500, 30, 60, -5, 30}));
  EXPECT_EQ(tables.meters[0].m_fZones, (std::array<float, 6>{60, 100, 30, 60, 0, 30}));

  // A variable outside the table is not read.
  target.calls.clear();
  for (const char* body : {"2,0,1,0,0,0,0,0,0", "-1,0,1,0,0,0,0,0,0", "1"}) {
    gw::ParseVariableDetail(tables, target, body);
  }
  EXPECT_TRUE(target.calls.empty());
}

TEST_F(ParsersTest, DefaultLimitsReturnToTheServersRangeAndStaySoAfterTheNextConnection) {
  gw::test::TempDir dir;
  tables.settingsFile = dir.Write("client.ini", "[ALPHA]\nMeter1=Load\nMeter1Min=10\nMeter1Max=90\n");
  Define({Definition(0, "Voltage", 0), Definition(1, "Load", 0)});
  gw::OnDisplayConfigReply(tables, target, "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1", "ALPHA");
  gw::ParseVariableDetail(tables, target, "1,0,150,0,0,0,0,MIN,MAX");
  EXPECT_EQ(tables.MeterMinimum(0), 10);
  EXPECT_EQ(tables.MeterMaximum(0), 90);

  tables.RestoreServerRange(0);
  EXPECT_EQ(tables.MeterMinimum(0), 0);
  EXPECT_EQ(tables.MeterMaximum(0), 150);
  const std::vector<std::string> names = tables.variables.Names();
  gw::WriteSystemDisplaySettings(tables.settingsFile, "ALPHA", tables.meters, tables.textVariables, names);

  // The next connection: the display settings, then the range again.
  ClientTables next;
  next.settingsFile = tables.settingsFile;
  RecordingTarget nextTarget;
  gw::ParseVariables(next, nextTarget, Definition(0, "Voltage", 0) + "," + Definition(1, "Load", 0), true);
  gw::OnDisplayConfigReply(next, nextTarget, "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1", "ALPHA");
  gw::ParseVariableDetail(next, nextTarget, "1,0,150,0,0,0,0,MIN,MAX");
  EXPECT_EQ(next.meters[0].m_nVariable, 1);
  EXPECT_FALSE(next.meters[0].m_bMinimumSet);
  EXPECT_EQ(next.MeterMinimum(0), 0);
  EXPECT_EQ(next.MeterMaximum(0), 150);
  // The server's range is never written as the meter's own.
  EXPECT_EQ(dir.Read("client.ini").find("Meter1Max=150"), std::string::npos) << dir.Read("client.ini");
}

// ---------------------------------------------------------------------------------------------
// 301 and 311

TEST_F(ParsersTest, Reply301FillsTheStatusRecord) {
  const struct {
    int mode;
    const char* body;
    int commLost, onBattery, battery;
    const char* shutdown;
    Calls calls;
  } cases[] = {
      // "Reply 301 with UPS link lost 1, on battery 0, battery -2 and the shutdown text "NA" on a
      // measuring UPS": the status bar shows the UPS link lost and no shutdown time.
      {0, "1,0,-2,NA", 1, 0, -2, "NA", {"RefreshStatusBar 0"}},
      {0, "0,1,64,04:30", 0, 1, 64, "04:30", {"RefreshStatusBar 0"}},
      // "on a contact-closure UPS a battery field of 1 shows battery low"; 0 battery good.
      {1, "0,1,1,01:02:05", 0, 1, -2, "01:02:05", {"RefreshStatusBar 0", "UpdatePicture"}},
      {3, "0,0,0,NA", 0, 0, -1, "NA", {"RefreshStatusBar 0", "UpdatePicture"}},
      // Missing fields: what came is kept.
      {0, "1,1", 1, 0, -1, "NA", {"RefreshStatusBar 0"}},
      // Readings the UPS does not give: neither a power source nor a battery level, never 0 %.
      {0, "0,NA,NA,NA", 0, kPowerSourceNotAvailable, kBatteryNotAvailable, "NA", {"RefreshStatusBar 0"}},
      {0, "0,1,NA,NA", 0, 1, kBatteryNotAvailable, "NA", {"RefreshStatusBar 0"}},
      {2, "0,NA,1,NA", 0, kPowerSourceNotAvailable, -2, "NA", {"RefreshStatusBar 0", "UpdatePicture"}},
  };
  for (const auto& c : cases) {
    tables.status = CStatusInfo();
    tables.server.mode = c.mode;
    target.page = ShownPage::Summary;
    target.calls.clear();
    gw::ParseStatus(tables, target, c.body);
    EXPECT_EQ(tables.status.bUpsCommLost, c.commLost) << c.body;
    EXPECT_EQ(tables.status.bOnBattery, c.onBattery) << c.body;
    EXPECT_EQ(tables.status.nBattery, c.battery) << c.body;
    EXPECT_EQ(tables.status.strShutdownTime, c.shutdown) << c.body;
    EXPECT_EQ(target.calls, c.calls) << c.body;
  }
  // The status bar reads the same record once the application names it.
  SetStatusRecord(&tables.status);
  EXPECT_EQ(&StatusRecord(), &tables.status);
  SetStatusRecord(nullptr);
}

TEST_F(ParsersTest, Reply311TakesTheServersIdentityAndUpdatesTheMenuOnAModeChange) {
  gw::OnServerInfoReply(tables, target, "2,2024-05-01,10.1,ccnonc");
  EXPECT_EQ(tables.server.mode, 2);
  EXPECT_EQ(tables.server.date, "2024-05-01");
  EXPECT_EQ(tables.server.version, "10.1");
  EXPECT_EQ(tables.server.driverFile, "ccnonc");
  EXPECT_EQ(target.calls, (Calls{"UpdateMenu"}));
  target.calls.clear();
  gw::OnServerInfoReply(tables, target, "2,2024-05-02,10.1,ccnonc");
  EXPECT_TRUE(target.calls.empty());
  // Not all four fields: the mode is taken, the menu left.
  gw::OnServerInfoReply(tables, target, "0,2024");
  EXPECT_EQ(tables.server.mode, 0);
  EXPECT_TRUE(target.calls.empty());
}

TEST_F(ParsersTest, Reply311TakesTheSystemIdManufacturerAndModelWhereTheServerSendsThem) {
  struct Case {
    const char* body;
    const char* driverFile;
    const char* systemId;
    const char* manufacturer;
    const char* model;
  };
  const Case cases[] = {
      {"0,d,1.0,smart,7,Acme Power,Line 1500, tower", "smart", "7", "Acme Power", "Line 1500, tower"},
      {"0,d,1.0,smart,12,,", "smart", "12", "", ""},
      // An older server: the driver file is the last field.
      {"0,d,1.0,smart", "smart", "", "", ""},
      // Cut short after the system identifier: nothing of the three is taken.
      {"0,d,1.0,smart,7", "smart", "", "", ""},
  };
  for (const Case& c : cases) {
    tables.server.systemId = "old";
    gw::OnServerInfoReply(tables, target, c.body);
    EXPECT_EQ(tables.server.driverFile, c.driverFile) << c.body;
    EXPECT_EQ(tables.server.systemId, c.systemId) << c.body;
    EXPECT_EQ(tables.server.manufacturer, c.manufacturer) << c.body;
    EXPECT_EQ(tables.server.model, c.model) << c.body;
  }
}

// ---------------------------------------------------------------------------------------------
// 321

TEST_F(ParsersTest, Reply321WithMeter1Is3AndText2Is5SendsRequest202For3Only) {
  // "Reply 321 with Meter1 = 3 and Text2 = 5: request 202 is sent for 3 only."
  std::vector<std::string> records;
  for (int i = 0; i < 6; ++i) records.push_back(Definition(i, "V" + std::to_string(i), 0));
  Define(records);
  gw::OnDisplayConfigReply(tables, target, "3,-1,-1,-1,-1,5,-1,-1,-1,-1,-1", "ALPHA");
  EXPECT_EQ(target.calls, (Calls{"SendRequest 202,3"}));
  EXPECT_EQ(tables.meters[0].m_nVariable, 3);
  EXPECT_EQ(tables.textVariables[1], 5);
}

// A Summary page made before reply 321 came (a pass that ended between the definitions and
// it) draws the rows the reply chose: each variable chosen once, none for an empty slot.
TEST_F(ParsersTest, Reply321HasTheSummaryShownDrawTheRowsItChose) {
  std::vector<std::string> records;
  for (int i = 0; i < 6; ++i) records.push_back(Definition(i, "V" + std::to_string(i), 0));
  Define(records);
  for (const auto page : {gw::ShownPage::None, gw::ShownPage::Variables}) {
    target.page = page;
    target.calls.clear();
    gw::OnDisplayConfigReply(tables, target, "3,-1,-1,-1,4,3,-1,-1,-1,-1,-1", "ALPHA");
    EXPECT_EQ(target.calls, (Calls{"SendRequest 202,3"}));
  }
  target.page = gw::ShownPage::Summary;
  target.calls.clear();
  gw::OnDisplayConfigReply(tables, target, "3,-1,-1,-1,4,3,-1,-1,-1,-1,-1", "ALPHA");
  EXPECT_EQ(target.calls, (Calls{"SendRequest 202,3", "UpdateVariable 3 0", "UpdateVariable 4 0"}));
}

TEST_F(ParsersTest, Reply321ChecksEveryIndexAndLetsTheFilesChoicesWin) {
  gw::test::TempDir dir;
  tables.settingsFile = dir.Write("client.ini", "[ALPHA]\nMeter3=B\nMeter3Max=70\nText7=C\nMeter4=Nowhere\n");
  Define({Definition(0, "A", 0), Definition(1, "B", 0), Definition(2, "C", 0)});
  tables.serverRanges[0].minimumKnown = true;
  // Meter 1 names variable 40 and meter 2 variable -7: neither is a variable of the table.
  gw::OnDisplayConfigReply(tables, target, "40,-7,0,2,1,1,1,1,1,1,99", "ALPHA");
  EXPECT_EQ(tables.meters[0].m_nVariable, -1);
  EXPECT_EQ(tables.meters[1].m_nVariable, -1);
  EXPECT_EQ(tables.meters[2].m_nVariable, 1);  // the file's B over the reply's 0
  EXPECT_TRUE(tables.meters[2].m_bMaximumSet);
  EXPECT_EQ(tables.meters[2].m_nMaximum, 70);
  EXPECT_EQ(tables.meters[3].m_nVariable, -1);  // the file names no variable of the table
  EXPECT_EQ(tables.textVariables[6], 2);
  EXPECT_FALSE(tables.serverRanges[0].minimumKnown);  // a new connection, a new range
  EXPECT_EQ(target.calls, (Calls{"SendRequest 202,1"}));
  const std::string written = dir.Read("client.ini");
  EXPECT_NE(written.find("Text1=B"), std::string::npos) << written;
  EXPECT_NE(written.find("Meter3=B"), std::string::npos) << written;

  // Fewer fields: the rest stay without a variable.
  target.calls.clear();
  tables.settingsFile.clear();
  gw::OnDisplayConfigReply(tables, target, "2", "ALPHA");
  EXPECT_EQ(tables.meters[0].m_nVariable, 2);
  EXPECT_EQ(tables.meters[2].m_nVariable, -1);
  EXPECT_EQ(target.calls, (Calls{"SendRequest 202,2"}));
}

// ---------------------------------------------------------------------------------------------
// 351

// A 351 command as the server writes it: name, count, schedulable, then per parameter default
// value, data type, description, interval, minimum, maximum and value names.
std::string Command(const std::string& name, int groups, int schedule = 0, const std::string& names = "") {
  std::string text = name + "," + std::to_string(groups) + "," + std::to_string(schedule);
  for (int g = 0; g < groups; ++g) {
    text += ",d" + std::to_string(g) + ",0,Desc " + std::to_string(g) + "," + std::to_string(g) + ",0,100," + names;
  }
  return text;
}

TEST_F(ParsersTest, Reply351With20CommandsStoresAll20AndNoMore) {
  std::string body;
  for (int i = 0; i < 21; ++i) body += (i ? "," : "") + Command("C" + std::to_string(i), i % 3, i % 2);
  gw::OnUserControlsReply(tables, body);
  EXPECT_EQ(tables.controls.Count, 20);
  EXPECT_EQ(tables.controls.Controls[19].Name, "C19");
  EXPECT_EQ(tables.controls.Controls[19].Schedule, 1);
  EXPECT_EQ(tables.controls.Controls[19].CommandCount, 1);
  EXPECT_EQ(tables.controls.Controls[17].CommandCount, 2);
  EXPECT_EQ(tables.controls.Controls[17].DataDesc[1], "Desc 1");
  gw::OnUserControlsReply(tables, "");
  EXPECT_EQ(tables.controls.Count, 0);
}

TEST_F(ParsersTest, Reply351FieldsInTheServersOrderWithValueNamesThatHoldCommas) {
  const std::string body =
      "Self Test,1,1,2,2,Test length,0,0,5,10 seconds,Until battery low,1 minute,"
      "Shutdown,2,0,20,0,Seconds before the output turns off,5,0,600,,1,1,Minutes,0,0.5,9.75,";
  gw::OnUserControlsReply(tables, body);
  ASSERT_EQ(tables.controls.Count, 2);
  const CUserControl& test = tables.controls.Controls[0];
  EXPECT_EQ(test.Name, "Self Test");
  EXPECT_EQ(test.Schedule, 1);
  EXPECT_EQ(test.Data[0], "2");
  EXPECT_EQ(test.DataType[0], 2);
  EXPECT_EQ(test.DataDesc[0], "Test length");
  EXPECT_EQ(test.Interval[0], 0);
  EXPECT_EQ(test.Maximum[0], 5.0f);
  EXPECT_EQ(test.EnumValues[0], "10 seconds,Until battery low,1 minute");
  const CUserControl& shutdown = tables.controls.Controls[1];
  EXPECT_EQ(shutdown.Name, "Shutdown");
  EXPECT_EQ(shutdown.CommandCount, 2);
  EXPECT_EQ(shutdown.Data[0], "20");
  EXPECT_EQ(shutdown.DataDesc[0], "Seconds before the output turns off");
  EXPECT_EQ(shutdown.Interval[0], 5);
  EXPECT_EQ(shutdown.Maximum[0], 600.0f);
  EXPECT_EQ(shutdown.Data[1], "1");
  EXPECT_EQ(shutdown.DataType[1], 1);
  EXPECT_EQ(shutdown.Minimum[1], 0.5f);
  EXPECT_EQ(shutdown.Maximum[1], 9.75f);
  EXPECT_EQ(shutdown.EnumValues[1], "");
}

TEST_F(ParsersTest, Reply351WithSevenGroupsFollowedByAnotherCommandKeepsTheNextCommandWhole) {
  gw::OnUserControlsReply(tables, Command("Long", 7, 1, "a,b") + "," + Command("Next", 1, 1, "x,y"));
  ASSERT_EQ(tables.controls.Count, 2);
  const CUserControl& first = tables.controls.Controls[0];
  EXPECT_EQ(first.CommandCount, 5);
  EXPECT_EQ(first.DataDesc[4], "Desc 4");
  EXPECT_EQ(first.EnumValues[4], "a,b");
  const CUserControl& next = tables.controls.Controls[1];
  EXPECT_EQ(next.Name, "Next");
  EXPECT_EQ(next.Schedule, 1);
  EXPECT_EQ(next.Data[0], "d0");
  EXPECT_EQ(next.EnumValues[0], "x,y");
}

// ---------------------------------------------------------------------------------------------
// 401 to 403, 510, 515, 517

std::string Event(int index, const std::string& name, int state = 0) {
  return std::to_string(index) + "," + name + " set," + name + " clear,1,2,3,0,10101010," + std::to_string(state);
}

TEST_F(ParsersTest, Reply401WithIndexes25AndMinus1CountsOnlyTheStoredRecords) {
  gw::ParseEventDefinitions(tables, Event(0, "A") + "," + Event(25, "Far") + "," + Event(1, "B", 1) + "," +
                                        Event(-1, "Neg"));
  EXPECT_EQ(tables.events.Count, 2);
  EXPECT_EQ(tables.events.Events[1].SetName, "B set");
  EXPECT_EQ(tables.events.Events[1].State, 1);
  EXPECT_EQ(tables.events.Events[0].ActionMask, "10101010");
  EXPECT_EQ(tables.events.Events[0].Category, 1);
  EXPECT_EQ(tables.events.Events[0].ClearColour, 3);

  std::string body;
  for (int i = 0; i < 25; ++i) body += (i ? "," : "") + Event(i % 20, "E" + std::to_string(i));
  gw::ParseEventDefinitions(tables, body);
  EXPECT_EQ(tables.events.Count, 20);
}

TEST_F(ParsersTest, EventNoticesIgnoreIndexesOutsideTheEventsAndTellTheOpenWindows) {
  gw::ParseEventDefinitions(tables, Event(0, "A") + "," + Event(1, "B"));
  const struct {
    int code;
    ShownPage page;
    bool full;
    const char* body;
    Calls calls;
  } cases[] = {
      {402, ShownPage::Events, false, "1,1", {"AddAlarm", "UpdateEvent 1"}},
      {402, ShownPage::Alarms, true, "0,0", {"AddAlarm", "InsertAlarm -2"}},
      {402, ShownPage::Alarms, false, "0,1", {"AddAlarm", "InsertAlarm -1"}},
      {402, ShownPage::Alarms, false, "-1,1", {}},
      {402, ShownPage::Alarms, false, "2,1", {}},
      {510, ShownPage::None, false, "1,11110000", {"EventSummaryUpdateEvent 1", "EventManagerActionMask 1"}},
      {510, ShownPage::None, false, "-1,0", {}},
      {510, ShownPage::None, false, "5,0", {}},
      {517, ShownPage::None, false, "0,00001111,30,x", {"EventSummaryUpdateEvent 0"}},
      {517, ShownPage::None, false, "-2,0,0", {}},
      {515, ShownPage::None, false, "1,01,2,Ann, Bob,4,5,6,on.cmd,off.cmd,9,10,11",
       {"EventManagerEventActions [1] [01] [2] [Ann] [ Bob] [4] [5] [6] [on.cmd] [off.cmd] [9] [10,11]",
        "EventSummaryUpdateEvent 1"}},
      // The Event Manager takes every 515; the tables only the events they hold.
      {515, ShownPage::None, false, "-1,1,2,3,4,5,6,7,8,9,10,11",
       {"EventManagerEventActions [-1] [1] [2] [3] [4] [5] [6] [7] [8] [9] [10] [11]"}},
  };
  for (const auto& c : cases) {
    target.calls.clear();
    target.page = c.page;
    target.alarmListFull = c.full;
    if (c.code == 402) gw::ParseEventState(tables, target, c.body);
    if (c.code == 510) gw::ParseEventActionMask(tables, target, c.body);
    if (c.code == 515) gw::ParseEventInfo(tables, target, c.body);
    if (c.code == 517) gw::ParseEventInfoChanged(tables, target, c.body);
    EXPECT_EQ(target.calls, c.calls) << c.code << " " << c.body;
  }
  EXPECT_EQ(tables.events.Events[0].State, 1);
  EXPECT_EQ(tables.events.Events[0].ActionMask, "00001111");
  EXPECT_EQ(tables.events.Events[1].ActionMask, "01");
  ASSERT_EQ(target.alarms.size(), 3u);
  EXPECT_EQ(target.alarms[0].text, "B set");
  EXPECT_EQ(target.alarms[0].colour, 2);
  EXPECT_EQ(target.alarms[1].text, "A clear");
  EXPECT_EQ(target.alarms[1].colour, 3);
  EXPECT_EQ(target.alarms[1].category, 1);
  EXPECT_EQ(target.alarms[1].detail, "");
}

TEST_F(ParsersTest, Reply403AddsAThresholdAlarmForAVariableOfTheTable) {
  Define({Definition(0, "Load", 0), Definition(1, "Mode", 2, "1", 0, "a|b")});
  target.page = ShownPage::Alarms;
  gw::ParseAlarmUpdate(tables, target, "0,95 %,90.5");
  gw::ParseAlarmUpdate(tables, target, "1,b,1");
  gw::ParseAlarmUpdate(tables, target, "2,x,1");
  gw::ParseAlarmUpdate(tables, target, "-1,x,1");
  EXPECT_EQ(target.calls, (Calls{"AddAlarm", "InsertAlarm -1", "AddAlarm", "InsertAlarm -1"}));
  ASSERT_EQ(target.alarms.size(), 2u);
  EXPECT_EQ(target.alarms[0].colour, 4);
  EXPECT_EQ(target.alarms[0].text, "Load");
  EXPECT_EQ(target.alarms[0].category, 3);
  EXPECT_EQ(target.alarms[0].detail, "95 %");
  EXPECT_EQ(target.alarms[0].value, 90.5f);
  EXPECT_TRUE(target.alarms[0].showValue);
  EXPECT_FALSE(target.alarms[1].showValue);
}

// ---------------------------------------------------------------------------------------------
// 151, 550, 552

TEST_F(ParsersTest, Reply151KeepsTheTextAfterTheFourthComma) {
  const struct {
    const char* body;
    const char* server;
  } cases[] = {{"1,7,60,30,alerts.example", "alerts.example"},
               {"1,7,60,30,a,b", "a,b"},
               {"1,7,60,30,", ""},
               {"1,7", "7"},
               {"", ""}};
  for (const auto& c : cases) {
    gw::StoreLoggingSettings(tables, c.body);
    EXPECT_EQ(tables.server.networkServer, c.server) << c.body;
  }
}

TEST_F(ParsersTest, RecipientRepliesGoToTheirDialogs) {
  gw::ForwardRecipientReply(target, 550, "Ann,Bob");
  gw::ForwardRecipientReply(target, 552, "Ann,555");
  gw::ForwardRecipientReply(target, 551, "x");
  EXPECT_EQ(target.calls, (Calls{"EventManagerRecipientList Ann,Bob", "RecipientDialogRecipientList Ann,555"}));
}

}  // namespace

// The meter range, logging setup and display options dialogs on their templates: what they
// show, what they refuse, what they send and what they write into client.ini.
#include "ConfigDialogTest.h"

#include "client/config/DisplayOptionsDlg.h"
#include "client/config/LogSetupDlg.h"
#include "client/config/MinMaxDlg.h"
#include "client/app/DateTime.h"
#include "client/app/Translate.h"
#include "common/TranslateText.h"
#include "platform/gui/Controls.h"

#include <chrono>

namespace gw::test {
namespace {

using MinMaxDialog = ConfigDialogTest;
using LogSetupDialog = ConfigDialogTest;
using DisplayOptionsDialog = ConfigDialogTest;

// A meter with no range of its own shows the server's: the dialog offers that range.
TEST_F(MinMaxDialog, OpensOnTheRangeTheMeterShows) {
  app->Tables().serverRanges[0] = ServerMeterRange{true, true, 160, 280};
  // The callback is registered before the dialog is built, and runs only once Process shows
  // template 155, so every check on the dialog's controls happens inside it.
  WhenDialogShown(155, [&](QWidget* d) {
    EXPECT_EQ(Text(d, 510), "160");
    EXPECT_EQ(Text(d, 513), "280");
    EXPECT_TRUE(Click(d, 2));
  });
  CMinMaxDlg dialog(0, nullptr);
  dialog.Process();
  EXPECT_FALSE(app->Tables().meters[0].m_bMinimumSet || app->Tables().meters[0].m_bMaximumSet);
}

TEST_F(MinMaxDialog, OpensAtZeroToHundredRefusesBadRangesAndStoresAGoodOne) {
  WhenDialogShown(155, [&](QWidget* d) {
    // While open, the dialog is entered in the open-dialog table under SLOT_MIN_MAX.
    EXPECT_NE(app->OpenDialogTable.Get(SLOT_MIN_MAX), nullptr);
    EXPECT_EQ(Text(d, 510), "0");
    EXPECT_EQ(Text(d, 513), "100");
    // Equal bounds (50 and 50) are refused at OK and the focus moves to field 513.
    SetText(d, 510, "50");
    SetText(d, 513, "50");
    EXPECT_TRUE(Click(d, 1));
    EXPECT_EQ(FocusId(d), 513);
    // With 513 still at 50, a minimum that is not a number is refused next, and the focus moves to
    // field 510.
    SetText(d, 510, "abc");
    EXPECT_TRUE(Click(d, 1));
    EXPECT_EQ(FocusId(d), 510);
    // Only this pair passes; a negative minimum is accepted because -10 is in range and below 10.
    SetText(d, 510, "-10");
    SetText(d, 513, "10");
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CMinMaxDlg dialog(0, nullptr);
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  // The boxes appear in the order the refusals came; the third press of OK produced none.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"The maximum value must be greater than the minimum value",
                                                     "The minimum value must be a whole number from -32768 to 32767"}));
  const CMeterSettings& meter = app->Tables().meters[0];
  EXPECT_TRUE(meter.m_bMinimumSet && meter.m_bMaximumSet);
  EXPECT_EQ(meter.m_nMinimum, -10);
  EXPECT_EQ(meter.m_nMaximum, 10);
  // Meter 0 is written under the 1-based keys Meter1, Meter1Min and Meter1Max in the section named
  // [ALPHA].
  EXPECT_NE(Ini().find("[ALPHA]\nMeter1=Output Load\nMeter1Min=-10\nMeter1Max=10\n"), std::string::npos) << Ini();
  // Storing the range sends exactly one message that begins with "202,".
  EXPECT_EQ(Sent("202,"), (std::vector<std::string>{"202,2"}));

  // "Default" drops the own range whatever the fields hold.
  WhenDialogShown(155, [](QWidget* d) {
    // The dialog now opens on the meter's own range stored by the first round, not on 0 to 100.
    EXPECT_EQ(Text(d, 510), "-10");
    SetText(d, 510, "junk");
    EXPECT_TRUE(Click(d, 522));
  });
  {
    CMinMaxDlg dialog(0, nullptr);
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  EXPECT_FALSE(app->Tables().meters[0].m_bMinimumSet || app->Tables().meters[0].m_bMaximumSet);
  // The keys stay in the file with empty values instead of being removed.
  EXPECT_NE(Ini().find("Meter1=Output Load\nMeter1Min=\nMeter1Max=\n"), std::string::npos) << Ini();
  // Default also sends a 202 message: one from each round.
  EXPECT_EQ(Sent("202,").size(), 2u);
}

TEST_F(LogSetupDialog, ShowsReply151AndSendsTheSettingsBack) {
  WhenDialogShown(159, [&](QWidget* d) {
    PictureOnFailure picture([d] { return d; });
    ASSERT_TRUE(peer.WaitForMessage("150"));
    // OK stays disabled between the "150" request and its 151 reply.
    EXPECT_FALSE(IsEnabled(d, 1)) << "OK waits for the settings";
    // An interval of 60 puts the spin at position 4 with the text "1 Minute"; the last field,
    // zeta, becomes the selected alert system.
    Reply("151,1,0,60,1,zeta");
    EXPECT_TRUE(IsEnabled(d, 1));
    EXPECT_EQ(SpinQueryValue(Control(d, 446), false).value_or(0), 4);
    EXPECT_EQ(Text(d, 447), "1 Minute");
    EXPECT_EQ(QueryCheck(Control(d, 420)), 1);
    EXPECT_EQ(QueryCheck(Control(d, 429)), 1);
    EXPECT_EQ(QueryCheck(Control(d, 441)), 1);
    EXPECT_EQ(Text(d, 444), "zeta");
    QWidget* list = Control(d, 444);
    // Four items: "(None)" first, then the configured systems, then zeta from the reply.
    ASSERT_EQ(ListItemCount(list), 4);
    EXPECT_EQ(ListItemText(list, 0), "(None)");
    EXPECT_EQ(ListItemText(list, 1), "ALPHA");
    EXPECT_EQ(ListItemText(list, 3), "zeta");
    // Clicking 433 changes the reply's second field from 0 to 2 in what OK sends.
    EXPECT_TRUE(Click(d, 433));
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CLogSetupDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  // Apart from the 2 set by 433, the values return exactly as the 151 reply gave them.
  EXPECT_EQ(Sent("152,"), (std::vector<std::string>{"152,1,2,60,1,zeta"}));
  // Zeta is added after Server0 and Server1 in client.ini's system list.
  EXPECT_NE(Ini().find("Server2=zeta\n"), std::string::npos) << "the server's alert system joins the list";
}

TEST_F(LogSetupDialog, TheSpinChangesTheIntervalAndNoneSendsAnEmptyName) {
  WhenDialogShown(159, [&](QWidget* d) {
    ASSERT_TRUE(peer.WaitForMessage("150"));
    // An interval of 299 puts the spin at position 19, and an empty last field selects "(None)".
    Reply("151,0,2,299,2,");
    EXPECT_EQ(SpinQueryValue(Control(d, 446), false).value_or(0), 19);
    EXPECT_EQ(Text(d, 444), "(None)");
    SpinSetValue(Control(d, 446), 21);
    EXPECT_EQ(Text(d, 447), "6 Minutes");
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CLogSetupDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  // "(None)" goes out as an empty last field; the other values return as received.
  EXPECT_EQ(Sent("152,"), (std::vector<std::string>{"152,0,2,360,2,"}));
}

TEST_F(LogSetupDialog, AnAlertSystemThatIsNoHostNameIsNotSentBack) {
  WhenDialogShown(159, [&](QWidget* d) {
    ASSERT_TRUE(peer.WaitForMessage("150"));
    // The 300-character name arrives from the server, yet OK still checks it.
    Reply("151,1,0,60,1," + std::string(300, 'x'));
    EXPECT_TRUE(Click(d, 1));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                                 "The network alert system must be a host name of letters, digits, \"-\" and \".\""}));
    // The refusal leaves the dialog open, so button 2 is needed to end it.
    EXPECT_TRUE(Click(d, 2));
  });
  {
    CLogSetupDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), DID_CANCEL);
  }
  // Cancel sends no 152 and keeps the refused name out of client.ini.
  EXPECT_TRUE(Sent("152,").empty());
  EXPECT_EQ(Ini().find(std::string(300, 'x')), std::string::npos);
}

TEST_F(DisplayOptionsDialog, OkWithoutChangesWritesNothing) {
  // With the 24-hour clock off, control 613 (the 12-hour choice, as the last test shows) starts
  // checked.
  app->m_b24Hour = false;
  const std::string before = Ini();
  WhenDialogShown(161, [&](QWidget* d) {
    EXPECT_EQ(QueryCheck(Control(d, 613)), 1);
    EXPECT_EQ(Text(d, 313), "English");
    EXPECT_EQ(Text(d, 316), "MM/DD/YYYY");
    // Six date layouts are offered, with MM/DD/YYYY selected at first.
    EXPECT_EQ(ListItemCount(Control(d, 316)), 6);
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CDisplayOptionsDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  // Comparing the whole file shows that OK writes nothing when no value changed.
  EXPECT_EQ(Ini(), before);
}

TEST_F(DisplayOptionsDialog, ChangesAreWrittenKeyByKey) {
  app->m_b24Hour = false;
  WhenDialogShown(161, [&](QWidget* d) {
    // Between them, clicks 617 and 473 turn on the 24-hour clock and the popup threshold events.
    EXPECT_TRUE(Click(d, 617));
    EXPECT_TRUE(Click(d, 473));
    // List position 5 becomes m_nDateFormat 5 and the key "Date Format=5".
    ListSelectItem(Control(d, 316), 5);
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CDisplayOptionsDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  EXPECT_TRUE(app->m_b24Hour);
  EXPECT_TRUE(app->m_bPopupThreshold);
  EXPECT_EQ(app->m_nDateFormat, 5);
  // Only the three changed keys appear in [Application]; every other section stays as it was.
  EXPECT_EQ(Ini(),
            "\n[Display]\nSummary=1\n\n[Application]\nLanguage=EN\nServer Name=127.0.0.1\n"
            "Language List=English,EN,French,FR,German,GE,Spanish,SP\nDate Format=5\n24 Hr=1\n"
            "Popup Threshold Events=1\n\n[System List]\nServer0=ALPHA\nDesc0=the first\nServer1=beta\nDesc1=\n\n[127.0.0.1]\nConnect Port=" + std::to_string(peer.Port()) + "\n");
}

// The languages are named in the language the dialog speaks, as its other texts are.
TEST_F(DisplayOptionsDialog, NamesEachLanguageInTheLanguageItSpeaks) {
  // The folder and the language are global and outlive the test, so both are restored at the end.
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  const struct {
    const char* code;
    std::vector<std::string> names;
    std::size_t own;  // the list position of the language itself
  } cases[] = {
      {"EN", {"English", "French", "German", "Spanish"}, 0},
      {"FR", {"Anglais", "Français", "Allemand", "Espagnol"}, 1},
      {"GE", {"Englisch", "Französisch", "Deutsch", "Spanisch"}, 2},
      {"SP", {"Inglés", "Francés", "Alemán", "Español"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Setting the language before the dialog opens makes its list use that language's names.
    SetClientLanguage(c.code);
    WhenDialogShown(161, [&](QWidget* d) {
      QWidget* list = Control(d, 313);
      std::vector<std::string> shown;
      for (int i = 0; i < ListItemCount(list); ++i) shown.push_back(ListItemText(list, i));
      EXPECT_EQ(shown, c.names);
      // The chosen one is the dialog's own language.
      EXPECT_EQ(Text(d, 313), c.names[c.own]);
      // Button 2 cancels, so one case leaves no change behind for the next.
      EXPECT_TRUE(Click(d, 2));
    });
    CDisplayOptionsDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), DID_CANCEL);
  }
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

// What the dialog changes reaches what is shown at once: dates and times take the new layout and
// clock, and a value the server sent is shown again in the new language.
TEST_F(DisplayOptionsDialog, ANewLanguageDateLayoutAndClockReachTheShownTextsAtOnce) {
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  // Start from the 24-hour clock and date layout 0, so that each change the dialog makes can be
  // seen.
  app->m_b24Hour = true;
  SetTwentyFourHourClock(true);
  SetUserDateLayout(0);
  // Variable 1 becomes a date whose shown text is "Unknown"; after the switch to Spanish it must
  // be translated again.
  CVariable& installed = app->Tables().variables.Variables[1];
  installed.Type = VALUE_TYPE_DATE;
  installed.Received = "None";
  installed.ValueText = installed.DisplayText = "Unknown";
  WhenDialogShown(161, [&](QWidget* d) {
    ListSelectItem(Control(d, 313), 3);  // Spanish
    ListSelectItem(Control(d, 316), 2);  // DD/MM/YYYY
    EXPECT_TRUE(Click(d, 613));          // 12-hour clock
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CDisplayOptionsDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  // Layout 2 puts the day first: 31 January 2024 gives "31/01/2024".
  EXPECT_EQ(FormatDate(2024, 1, 31, -1), "31/01/2024");
  // 13:05 on the 12-hour clock shows as "01:05:00"; substr(0, 8) drops whatever follows the
  // seconds.
  EXPECT_EQ(FormatTimeText(std::chrono::seconds(13 * 3600 + 5 * 60)).substr(0, 8), "01:05:00");
  EXPECT_FALSE(TwentyFourHourClock());
  EXPECT_EQ(installed.DisplayText, "Desconocido");
  // A variable's name is translated again as well, not only the values the server sent.
  EXPECT_EQ(app->Tables().variables.Variables[0].TranslatedName, "Tensión de entrada");

  // The clock and date layout are global too, so they are reset along with the language and
  // folder.
  SetClientLanguage("EN");
  SetTwentyFourHourClock(true);
  SetUserDateLayout(0);
  SetTranslationFolder(folder);
}

}  // namespace
}  // namespace gw::test

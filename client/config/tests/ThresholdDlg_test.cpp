// The threshold dialog on its template: the request for the variable's record, the record shown,
// the checks of OK, what OK sends, a record no layout shows, the pictures, the login prompt.
#include "ConfigDialogTest.h"

#include "client/config/ThresholdDlg.h"
#include "platform/gui/Controls.h"

namespace gw::test {
namespace {

using ThresholdDialog = ConfigDialogTest;

// False both for a control that is missing and for one that is hidden.
bool Visible(QWidget* dialog, int id) { return Control(dialog, id) && Control(dialog, id)->isVisible(); }

void ClickPicture(QWidget* dialog, int id) {
  // The press lands at the centre of the control's window rectangle: x 10 with width 40 gives 30.
  const WindowPos pos = QueryWindowPos(Control(dialog, id));
  SendMsg(dialog, WM_BUTTON1DOWN,
          MpFrom2Short(static_cast<std::uint16_t>(pos.x + pos.cx / 2), static_cast<std::uint16_t>(pos.y + pos.cy / 2)));
}

TEST_F(ThresholdDialog, ShowsTheRecordChecksTheBoundsAndSendsTheChange) {
  WhenDialogShown(710, [&](QWidget* d) {
    PictureOnFailure picture([d] { return d; });
    EXPECT_EQ(QueryWindowText(d), "Define Threshold Values - Output Load");
    // The request names the variable the dialog was built for; OK stays disabled until the
    // matching record arrives.
    ASSERT_TRUE(peer.WaitForMessage("220,2"));
    EXPECT_FALSE(IsEnabled(d, 1)) << "OK waits for the record";
    EXPECT_EQ(app->OpenDialogTable.Get(SLOT_THRESHOLD) != nullptr, true);
    // A record for variable 1 is ignored, so OK stays disabled.
    Reply("221,1,3,3,1.000000,2,2.000000,1,,,,,");  // another variable's
    EXPECT_FALSE(IsEnabled(d, 1));
    Reply("221,2,3,3,90.000000,2,110.000000,1,,,,,");
    EXPECT_TRUE(IsEnabled(d, 1));
    EXPECT_EQ(QueryCheck(Control(d, 716)), 1);
    EXPECT_EQ(Text(d, 722), "90");
    EXPECT_EQ(Text(d, 723), "110");
    EXPECT_TRUE(Visible(d, 722));
    EXPECT_FALSE(Visible(d, 724));

    // 80 is not above zone 1's 90: refused, with the focus moved to 723; "abc" is refused next.
    SetText(d, 723, "80");
    EXPECT_TRUE(Click(d, 1));
    EXPECT_EQ(FocusId(d), 723);
    SetText(d, 723, "abc");
    EXPECT_TRUE(Click(d, 1));
    SetText(d, 723, "95.5");
    EXPECT_TRUE(Click(d, 1));
  });
  int result = 0;
  {
    CThresholdDlg dialog(0, 0, nullptr);
    result = dialog.Process();
  }
  EXPECT_EQ(result, DID_OK);
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_THRESHOLD), nullptr);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"The value for zone 2 must be greater than the value for zone 1",
                                                     "The value for threshold zone 2 must be a number"}));
  // Each refusal box uses the style MB_OK | MB_MOVEABLE.
  for (const auto& box : boxes.Boxes()) EXPECT_EQ(box.style, static_cast<unsigned>(MB_OK | MB_MOVEABLE));
  // The untouched 90.000000 goes back as received and 95.5 as typed; the unused fields are filled
  // with 0.
  EXPECT_EQ(Sent("221,"), (std::vector<std::string>{"221,2,3,3,90.000000,2,95.5,1,,0,,0"}));
}

TEST_F(ThresholdDialog, ARecordNoLayoutShowsIsKeptUnlessALayoutIsPicked) {
  WhenDialogShown(710, [&](QWidget* d) {
    ASSERT_TRUE(peer.WaitForMessage("220,0"));
    Reply("221,0,3,1,47.000000,3,53.000000,1,,,,,");
    // No radio button 715 to 718 is checked for a record that matches no layout.
    for (int radio = 715; radio <= 718; ++radio) EXPECT_EQ(QueryCheck(Control(d, radio)), 0) << radio;
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CThresholdDlg dialog(1, 1, nullptr);  // reading 1 shows variable 0
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  // With no layout picked, OK sends nothing and the server keeps its zones.
  EXPECT_TRUE(Sent("221,").empty());

  // A picture picks its layout, the sample and the fields follow, and OK replaces the zones.
  WhenDialogShown(710, [&](QWidget* d) {
    ASSERT_TRUE(peer.WaitForMessage("220,0"));
    Reply("221,0,3,1,47.000000,3,53.000000,1,,,,,");
    // Picture 714 checks radio 718, which shows the four fields 724 to 727 and hides 722.
    ClickPicture(d, 714);
    EXPECT_EQ(QueryCheck(Control(d, 718)), 1);
    EXPECT_TRUE(Visible(d, 727));
    EXPECT_FALSE(Visible(d, 722));
    SetText(d, 724, "45");
    SetText(d, 725, "48");
    SetText(d, 726, "52");
    SetText(d, 727, "55");
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CThresholdDlg dialog(1, 1, nullptr);
    EXPECT_EQ(dialog.Process(), DID_OK);
    EXPECT_EQ(dialog.Sample().maximum, 5);
    EXPECT_EQ(dialog.Sample().customLabels, "|Danger||Warning||Normal||Warning||Danger|");
  }
  // Wait until the send arrives before Sent reads it.
  ASSERT_TRUE(peer.WaitForMessage("221,0,5"));
  EXPECT_EQ(Sent("221,"), (std::vector<std::string>{"221,0,5,1,45,2,48,3,52,2,55,1"}));
}

TEST_F(ThresholdDialog, WithoutALoginThePromptComesAndItsCancelEndsTheDialog) {
  // Logged out, prompt 170 comes before the threshold dialog itself.
  app->m_bLoggedIn = false;
  WhenDialogShown(170, [](QWidget* prompt) {
    EXPECT_EQ(Text(prompt, 483),
              "You must first log in before changing threshold settings.  Until you have successfully logged in, you "
              "will only be able to view the current settings");
    // Cancelling the prompt ends the threshold dialog without showing it.
    EXPECT_TRUE(Click(prompt, 2));
  });
  CThresholdDlg dialog(0, 0, nullptr);
  EXPECT_EQ(dialog.Process(), DID_CANCEL);
}

TEST_F(ThresholdDialog, LoggedOutItShowsTheRecordAndPicturesStillChangeTheSample) {
  app->m_bLoggedIn = false;
  WhenDialogShown(170, [](QWidget* prompt) {
    SetText(prompt, 226, "op");
    SetText(prompt, 246, "pw");
    EXPECT_TRUE(Click(prompt, 1));  // the login's answer never comes
  });
  WhenDialogShown(710, [&](QWidget* d) {
    ASSERT_TRUE(peer.WaitForMessage("220,2"));
    // Without a login, the record is shown but OK and field 722 stay disabled.
    Reply("221,2,1,3,,,,,,,,");
    EXPECT_FALSE(IsEnabled(d, 1));
    EXPECT_FALSE(IsEnabled(d, 722));
    // Even with its controls disabled, picture 712 still checks radio 716.
    ClickPicture(d, 712);
    EXPECT_EQ(QueryCheck(Control(d, 716)), 1);
    EXPECT_FALSE(IsEnabled(d, 1));
    // The login reply enables the controls.
    app->OpenDialogTable.EnableLoginControls(1);
    EXPECT_TRUE(IsEnabled(d, 1));
    EXPECT_TRUE(IsEnabled(d, 722));
    EXPECT_TRUE(Click(d, 2));
  });
  CThresholdDlg dialog(0, 0, nullptr);
  EXPECT_EQ(dialog.Process(), DID_CANCEL);
  // Layout 1, set by picture 712, remains in the model after the cancel.
  EXPECT_EQ(dialog.Model().Layout(), 1);
}

}  // namespace
}  // namespace gw::test

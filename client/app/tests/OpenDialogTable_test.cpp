/*
 * Checks that OpenDialogTable keeps at most one dialog in each numbered slot, answers questions
 * about open dialogs, and closes or enables them in fixed orders. FakeDialog appends every call it
 * receives to one shared log, so a test can compare the order of calls across many dialogs with a
 * single vector. A dialog joins and leaves its slot through a SlotMembership, and it also leaves
 * when it is closed, as its destructor would. The transfer job sits in slot 30 beside the dialogs.
 * Its end callback and reply predicate are given to the table through SetTransferJob.
 */
#include "client/app/OpenDialogTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using gw::OpenDialogTable;

// A dialog that records what the table asks of it in a shared log, and leaves its slot when it
// is closed as a real dialog's destructor would.
struct FakeDialog : gw::OpenDialog {
  // The log is held by reference, so all fakes in a test write to the caller's vector and their
  // interleaving is kept.
  FakeDialog(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  // Leaving the slot here is what keeps CloseAll from reaching this dialog again after another
  // dialog has closed it.
  void CloseOpenDialog(int result) override {
    log.push_back(name + " closed " + std::to_string(result));
    membership.Leave();
  }
  void EnableControls(int enable) override { log.push_back(name + " enable " + std::to_string(enable)); }
  bool HoldsTyping() override { return typed; }
  std::vector<std::string>& log;
  std::string name;
  bool typed = false;
  gw::SlotMembership membership;
};

// FirstLoginSlotOpen gives 0 while no login slot is open, and the event summary's slot is not one
// of them. With threshold entered before schedule it still returns schedule, so the answer follows
// the table's own order and not the order of entry.
TEST(OpenDialogTable, TellsWhetherAnyDialogIsOpenHoldsTypingOrFollowsTheLogin) {
  std::vector<std::string> log;
  OpenDialogTable table;
  FakeDialog summary(log, "summary"), thresholds(log, "thresholds"), schedule(log, "schedule");
  EXPECT_FALSE(table.AnyOpen());
  EXPECT_FALSE(table.AnyHoldsTyping());
  EXPECT_EQ(table.FirstLoginSlotOpen(), 0);
  summary.membership.Enter(&table, gw::SLOT_EVENT_SUMMARY, &summary);
  EXPECT_TRUE(table.AnyOpen());
  EXPECT_FALSE(table.AnyHoldsTyping());
  EXPECT_EQ(table.FirstLoginSlotOpen(), 0) << "the event summary needs no login";
  thresholds.membership.Enter(&table, gw::SLOT_THRESHOLD, &thresholds);
  schedule.membership.Enter(&table, gw::SLOT_SCHEDULE, &schedule);
  EXPECT_FALSE(table.AnyHoldsTyping());
  EXPECT_EQ(table.FirstLoginSlotOpen(), gw::SLOT_SCHEDULE) << "the login order comes first";
  thresholds.typed = true;
  EXPECT_TRUE(table.AnyHoldsTyping());
  schedule.membership.Leave();
  EXPECT_EQ(table.FirstLoginSlotOpen(), gw::SLOT_THRESHOLD);
  thresholds.membership.Leave();
  EXPECT_FALSE(table.AnyHoldsTyping());
  summary.membership.Leave();
  EXPECT_FALSE(table.AnyOpen());
}

TEST(OpenDialogTable, SlotsHoldOneDialogEachAndLeaveByTheirHolder) {
  std::vector<std::string> log;
  OpenDialogTable table;
  FakeDialog first(log, "first"), second(log, "second");
  // Slots 6 and 30 refuse a dialog: Enter returns false and Get gives nullptr for slots outside
  // the dialog range.
  EXPECT_FALSE(table.Enter(6, &first));
  EXPECT_FALSE(table.Enter(30, &first));
  EXPECT_EQ(table.Get(6), nullptr);
  EXPECT_EQ(table.Get(31), nullptr);
  EXPECT_TRUE(table.Enter(14, &first));
  EXPECT_EQ(table.Get(14), &first);
  EXPECT_EQ(table.As<FakeDialog>(14), &first);
  // A second dialog of the kind takes the slot over; the first leaving does not empty it.
  EXPECT_TRUE(table.Enter(14, &second));
  table.Leave(14, &first);
  EXPECT_EQ(table.Get(14), &second);
  table.Leave(14, &second);
  EXPECT_EQ(table.Get(14), nullptr);
  {
    FakeDialog scoped(log, "scoped");
    scoped.membership.Enter(&table, 27, &scoped);
    EXPECT_EQ(table.Get(27), &scoped);
  }
  EXPECT_EQ(table.Get(27), nullptr) << "the membership leaves with its dialog";
}

TEST(OpenDialogTable, CloseAllEndsTheJobFirstThenTheDialogsInTheirOrder) {
  std::vector<std::string> log;
  OpenDialogTable table;
  std::vector<std::unique_ptr<FakeDialog>> dialogs;
  for (int slot = 7; slot <= 29; ++slot) {
    dialogs.push_back(std::make_unique<FakeDialog>(log, std::to_string(slot)));
    dialogs.back()->membership.Enter(&table, slot, dialogs.back().get());
  }
  auto* job = reinterpret_cast<CTransferJob*>(&log);  // only its address is kept
  // With no job set, a reply is never claimed. Afterwards the predicate decides: 381 with "a.dat"
  // is claimed and 803 is not.
  EXPECT_FALSE(table.ReplyToTransferJob(381, "a.dat"));
  table.SetTransferJob(job, [&] { log.push_back("job ended"); },
                       [&](int code, std::string_view body) { return code == 381 && body == "a.dat"; });
  EXPECT_TRUE(table.ReplyToTransferJob(381, "a.dat"));
  EXPECT_FALSE(table.ReplyToTransferJob(803, "a.dat"));
  // The expected log has the job's end first, then 12, 13, 8, 11, 10, 9 and 7, then 14 to 29 in
  // ascending order, each closed with result 2.
  table.CloseAll();
  std::vector<std::string> expected{"job ended"};
  for (int slot : {12, 13, 8, 11, 10, 9, 7}) expected.push_back(std::to_string(slot) + " closed 2");
  for (int slot = 14; slot <= 29; ++slot) expected.push_back(std::to_string(slot) + " closed 2");
  EXPECT_EQ(log, expected);
  for (int slot = 7; slot <= 29; ++slot) EXPECT_EQ(table.Get(slot), nullptr);
  // The job stays in slot 30 until it leaves; it is ended only once.
  EXPECT_EQ(table.TransferJob(), job);
  log.clear();
  table.CloseAll();
  EXPECT_TRUE(log.empty());
  table.LeaveTransferJob(nullptr);
  EXPECT_EQ(table.TransferJob(), job);
  table.LeaveTransferJob(job);
  EXPECT_EQ(table.TransferJob(), nullptr);
  EXPECT_FALSE(table.ReplyToTransferJob(381, "a.dat"));
}

// The manager in slot 11 closes the recipient in slot 7. Slot 11 comes before 7 in the closing
// order, so the recipient has left before the table reaches slot 7 and is closed once only.
TEST(OpenDialogTable, ADialogClosedByAnotherIsNotAskedAgain) {
  std::vector<std::string> log;
  OpenDialogTable table;
  FakeDialog recipient(log, "recipient");
  // The event manager closes the recipient dialog it opened.
  struct Manager : FakeDialog {
    using FakeDialog::FakeDialog;
    FakeDialog* child = nullptr;
    void CloseOpenDialog(int result) override {
      FakeDialog::CloseOpenDialog(result);
      child->CloseOpenDialog(result);
    }
  } manager(log, "manager");
  manager.child = &recipient;
  recipient.membership.Enter(&table, 7, &recipient);
  manager.membership.Enter(&table, 11, &manager);
  table.CloseAll();
  EXPECT_EQ(log, (std::vector<std::string>{"manager closed 2", "recipient closed 2"}));
}

TEST(OpenDialogTable, TheLoginReachesTheSettingDialogsInOrder) {
  std::vector<std::string> log;
  OpenDialogTable table;
  std::vector<std::unique_ptr<FakeDialog>> dialogs;
  for (int slot = 7; slot <= 29; ++slot) {
    dialogs.push_back(std::make_unique<FakeDialog>(log, std::to_string(slot)));
    dialogs.back()->membership.Enter(&table, slot, dialogs.back().get());
  }
  // Only slots 13, 9, 12, 11, 7, 15 and 25 are asked, in that order. After 12 leaves at 393, the
  // same order simply skips it.
  table.EnableLoginControls(1);
  // Add Action (25) last: its "Add" follows the login like the others' controls.
  EXPECT_EQ(log, (std::vector<std::string>{"13 enable 1", "9 enable 1", "12 enable 1", "11 enable 1", "7 enable 1",
                                           "15 enable 1", "25 enable 1"}));
  log.clear();
  table.Leave(12, dialogs[12 - 7].get());
  table.EnableLoginControls(0);
  EXPECT_EQ(log, (std::vector<std::string>{"13 enable 0", "9 enable 0", "11 enable 0", "7 enable 0", "15 enable 0",
                                           "25 enable 0"}));
}

}  // namespace

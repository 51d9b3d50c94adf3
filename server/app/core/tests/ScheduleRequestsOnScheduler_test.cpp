// The schedule requests on the engine's own scheduler: an action whose moment has passed when
// it arrives is never announced as added, so the monitoring clients never see its notice 703
// ahead of its 702.
#include "HandlerDoubles.h"
#include "server/engine/Scheduler.h"
#include "server/service/tests/ConfigurationHandlerSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The local time from 8 April 1998, 14:03:09, moving `step` seconds on at every reading.
class SteppingCalendar final : public CCalendarClock {
 public:
  CDateTime LocalNow() const override {
    const CDateTime now = m_next;
    m_next.AddSeconds(step);
    return now;
  }
  std::int64_t step = 0;

 private:
  mutable CDateTime m_next{1998, 4, 8, 14, 3, 9};
};

class ScheduleRequestsOnScheduler : public gw::test::ConfigurationHandlerFixture {
 protected:
  void SetUp() override {
    ConfigurationHandlerFixture::SetUp();
    scheduler = std::make_unique<CScheduler>(CSchedulerParts{engine.timers, scheduleTimer, calendar, configuration.path,
                                                             notifier, engine.logs, engine.countdown});
    requests = std::make_unique<ScheduleRequests>(configuration, notifier, *scheduler);
    onScheduler.Add(*requests);
    dispatcher.SetRequestHandler(&onScheduler);
  }
  void TearDown() override {
    requests.reset();
    scheduler.reset();
    ConfigurationHandlerFixture::TearDown();
  }

  CUpsStatus status;
  StatusSummary summary{status, nullptr};
  std::shared_ptr<CRecursiveLock> lock = std::make_shared<CRecursiveLock>();
  gw::test::EngineParts engine{dir.Path(), lock, status, notifier, summary};
  std::shared_ptr<SteppingCalendar> calendar = std::make_shared<SteppingCalendar>();
  std::unique_ptr<CThreadTimer> scheduleTimer;
  std::unique_ptr<CScheduler> scheduler;
  std::unique_ptr<ScheduleRequests> requests;
  RequestHandlerChain onScheduler;
};

TEST_F(ScheduleRequestsOnScheduler, AnActionPassedOnArrivalIsRefusedAndNeitherAnnouncedNorDropped) {
  const std::string original = Configuration();
  EXPECT_EQ(Send("702,04/08/1998,14:03,0,1||"), "903,Invalid schedule information||");
  EXPECT_EQ(Send("702,04/08/1998,14:08,0,-1||"), "903,Invalid schedule information||");  // stored 14:03
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_EQ(DriverTables.ScheduledActionCount, 2);
  EXPECT_EQ(Configuration(), original);

  // Still to come, or recurring: added and announced, and kept by the restart.
  EXPECT_EQ(Send("702,04/08/1998,14:04,0,1||702,04/08/1998,14:02,1,2||"), "");
  EXPECT_EQ(TakeNotices(), (std::vector<std::string>{"702,04/08/1998,14:04,0,1", "702,04/08/1998,14:02,1,2"}));
  EXPECT_EQ(DriverTables.ScheduledActionCount, 4);
  EXPECT_EQ(Send("700||"), "701,01/05/2026,08:00,2,0||701,12/24/2025,23:35,0,-1||701,04/08/1998,14:04,0,1||"
                           "701,04/08/1998,14:02,1,2||");
}

// The moment passes between the question and the restart (here the clock reads a minute later
// at the restart): the scheduler drops the action with its notice 703, and the request is
// refused, so no 702 follows it.
TEST_F(ScheduleRequestsOnScheduler, AnActionDroppedByTheRestartIsRefusedNotAnnounced) {
  const std::string original = Configuration();
  calendar->step = 60;
  EXPECT_EQ(Send("702,04/08/1998,14:04,0,1||"), "903,Invalid schedule information||");
  EXPECT_EQ(TakeNotices(), std::vector<std::string>{"703,04/08/1998,14:04,0,1"});
  EXPECT_EQ(DriverTables.ScheduledActionCount, 2);
  EXPECT_EQ(Configuration(), original);
  EXPECT_EQ(configuration.log.back(),
            "User \"alice\" (test client), request \"702,04/08/1998,14:04,0,1\": refused: Invalid schedule information");
}

}  // namespace

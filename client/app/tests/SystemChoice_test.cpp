// Which connection a loss, its box and a Select System belong to: each connection is given up
// once, one Select System at a time, and an answer for an earlier connection leaves a later
// working one alone.
#include "client/app/SystemChoice.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gw::SystemChoice;

TEST(SystemChoice, EachConnectionIsGivenUpOnceByTheFirstPath) {
  SystemChoice choice;
  // The local link (no connection attempt) is given up too, once.
  EXPECT_TRUE(choice.GiveUp());
  EXPECT_FALSE(choice.GiveUp());
  const SystemChoice::Connection first = choice.Connecting();
  EXPECT_FALSE(choice.GivenUp());
  EXPECT_TRUE(choice.GiveUp());   // the end of its data
  EXPECT_FALSE(choice.GiveUp());  // the keep-alive, while the box still waits
  EXPECT_TRUE(choice.ChooseAfterLossTold(first));
  const SystemChoice::Connection second = choice.Connecting();
  EXPECT_NE(second, first);
  EXPECT_FALSE(choice.ChooseAfterLossTold(first)) << "a box for the first answered after the second was tried";
  EXPECT_TRUE(choice.GiveUp());
  choice.Ending();
  EXPECT_FALSE(choice.ChooseAfterLossTold(second)) << "nothing is asked once the client ends";
}

TEST(SystemChoice, OneSelectSystemAtATime) {
  SystemChoice choice;
  choice.Connecting();
  EXPECT_EQ(choice.RequestSelectSystem(), SystemChoice::Request::Open);
  choice.SelectSystemOpened();
  EXPECT_TRUE(choice.SelectSystemOpen());
  EXPECT_EQ(choice.RequestSelectSystem(), SystemChoice::Request::BringForward);
  EXPECT_EQ(choice.RequestSelectSystem(), SystemChoice::Request::BringForward);
  choice.SelectSystemClosed();
  EXPECT_EQ(choice.RequestSelectSystem(), SystemChoice::Request::Open);
  choice.Ending();
  EXPECT_EQ(choice.RequestSelectSystem(), SystemChoice::Request::Nothing);
}

TEST(SystemChoice, AnAnswerActsOnlyForTheConnectionItWasOpenedFor) {
  struct Case {
    const char* what;
    bool laterConnection;  // a connection was tried after the dialog was opened
    bool broughtForward;   // ... and then the dialog was asked for again
    bool ownConnection;    // ... or the dialog made that attempt itself
    bool currentWorks;
    bool acts;
  };
  const Case cases[] = {
      {"nothing changed, connected", false, false, false, true, true},
      {"nothing changed, lost", false, false, false, false, true},
      {"a later connection works", true, false, false, true, false},
      {"a later attempt that failed", true, false, false, false, true},
      {"a later connection, then asked for again", true, true, false, true, true},
      {"its own connection", true, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemChoice choice;
    choice.Connecting();
    ASSERT_EQ(choice.RequestSelectSystem(), SystemChoice::Request::Open);
    choice.SelectSystemOpened();
    if (c.laterConnection) choice.Connecting();
    if (c.broughtForward) {
      EXPECT_EQ(choice.RequestSelectSystem(), SystemChoice::Request::BringForward);
    }
    if (c.ownConnection) choice.SelectSystemConnected();
    EXPECT_EQ(choice.SelectSystemAnswerActs(c.currentWorks), c.acts);
  }
}

TEST(SystemChoice, TheClientEndsAfterALossOnlyWhenLeftWithNothingConnected) {
  using O = SystemChoice::Offered;
  struct Case {
    O how;
    bool works;
    bool ends;
  };
  const Case cases[] = {
      {O::Connected, true, false}, {O::Left, false, true},        {O::Left, true, false},
      {O::BroughtForward, false, false}, {O::BroughtForward, true, false}, {O::NotOpened, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how) * 10 + c.works);
    EXPECT_EQ(SystemChoice::EndsClientAfterOffer(c.how, c.works), c.ends);
  }
}

// A lost link is the client's state, not the user's: the open dialogs stay for the same system,
// close for another, and ask first when typing would go with them.
TEST(SystemChoice, OpenDialogsStayForTheSameSystemAndAskBeforeTypingIsLost) {
  using D = SystemChoice::Dialogs;
  struct Case {
    const char* what;
    SystemChoice::System openFor;
    SystemChoice::System picked;
    bool anyOpen;
    bool typed;
    D fate;
  };
  const Case cases[] = {
      {"the same system, typing", {"alpha", 63333}, {"alpha", 63333}, true, true, D::Keep},
      {"the same system, nothing typed", {"alpha", 63333}, {"alpha", 63333}, true, false, D::Keep},
      {"the same system in other letters", {"Alpha.Example", 63333}, {"alpha.example", 63333}, true, true, D::Keep},
      {"the same address", {"10.1.0.20", 4000}, {"10.1.0.20", 4000}, true, true, D::Keep},
      {"another system, typing", {"alpha", 63333}, {"beta", 63333}, true, true, D::Ask},
      {"another system, nothing typed", {"alpha", 63333}, {"beta", 63333}, true, false, D::Close},
      {"another system, no dialog", {"alpha", 63333}, {"beta", 63333}, false, false, D::Close},
      {"the same name on another port, typing", {"alpha", 63333}, {"alpha", 63334}, true, true, D::Ask},
      {"the same name on another port, nothing typed", {"alpha", 63333}, {"alpha", 63334}, true, false, D::Close},
      {"a name that only begins alike", {"alpha", 63333}, {"alphabet", 63333}, true, true, D::Ask},
      {"a name that is a part", {"alphabet", 63333}, {"alpha", 63333}, true, true, D::Ask},
      {"none connected before, typing", {"", 63333}, {"alpha", 63333}, true, true, D::Ask},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SystemChoice::DialogsOnPick(c.openFor, c.picked, c.anyOpen, c.typed), c.fate);
  }
}

// Histories drawn from everything that may happen to a client's connections, played against the
// choice as the client plays them, with the truth kept beside: which attempt is current, whether
// it works, which ones were lost, what each waiting box and the open dialog were made for.
TEST(SystemChoice, GeneratedHistoriesKeepEveryRule) {
  enum Event { Connect, ConnectFails, EndOfData, KeepAlive, AnswerBox, Menu, SelectConnect, SelectAnswer, Exit, kEvents };
  static const char* const names[] = {"connect", "connect-fails", "end-of-data", "keep-alive", "answer-box",
                                      "menu",    "select-connect", "select-answer", "exit"};
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    SystemChoice choice;
    std::ostringstream history;
    // The truth.
    std::uint32_t current = 0;
    bool works = false, linked = false, ending = false, selectOpen = false;
    std::uint32_t selectFor = 0;
    std::set<std::uint32_t> told;
    std::vector<std::uint32_t> boxes;  // the boxes waiting, the last on top
    const auto attempt = [&](bool ok) {
      choice.Connecting();
      current = choice.Current();
      works = ok;
      linked = true;
    };
    const auto lose = [&] {
      if (!choice.GiveUp()) return false;
      EXPECT_TRUE(told.insert(current).second) << "given up twice";
      linked = false;
      works = false;
      return true;
    };
    const auto offer = [&] {
      switch (choice.RequestSelectSystem()) {
        case SystemChoice::Request::Open:
          EXPECT_FALSE(selectOpen) << "a second Select System";
          choice.SelectSystemOpened();
          selectOpen = true;
          selectFor = current;
          break;
        case SystemChoice::Request::BringForward:
          EXPECT_TRUE(selectOpen);
          selectFor = current;
          break;
        case SystemChoice::Request::Nothing: EXPECT_TRUE(ending); break;
      }
    };
    for (int step = 0; step < 40 && !::testing::Test::HasFailure(); ++step) {
      const Event e = static_cast<Event>(random() % kEvents);
      history << names[e] << " ";
      switch (e) {
        case Connect: attempt(true); break;
        case ConnectFails: attempt(false); break;
        case EndOfData:
          if (!linked || !works) break;
          if (lose()) boxes.push_back(current);
          break;
        case KeepAlive:
          // The client's keep-alive gives up only a connection that reached its server.
          if (works && lose() && !ending) offer();
          break;
        case AnswerBox:
          if (boxes.empty()) break;
          {
            const std::uint32_t lost = boxes.back();
            boxes.pop_back();
            const bool expected = !ending && lost == current;
            EXPECT_EQ(choice.ChooseAfterLossTold(lost), expected);
            if (expected) offer();
          }
          break;
        case Menu:
          if (!ending) offer();
          break;
        case SelectConnect:
          if (!selectOpen) break;
          if (!choice.SelectSystemAnswerActs(works)) {
            EXPECT_TRUE(works && selectFor != current);
            choice.SelectSystemClosed();
            selectOpen = false;
            break;
          }
          attempt(random() % 2 == 0);
          choice.SelectSystemConnected();
          selectFor = current;
          if (works) {
            choice.SelectSystemClosed();
            selectOpen = false;
          }
          break;
        case SelectAnswer: {
          if (!selectOpen) break;
          const bool acts = choice.SelectSystemAnswerActs(works);
          // The truth: an answer for an earlier connection never touches a later one that works.
          EXPECT_EQ(acts, !(works && selectFor != current));
          choice.SelectSystemClosed();
          selectOpen = false;
          if (acts && !works) {
            choice.Ending();
            ending = true;
          }
          break;
        }
        case Exit:
          choice.Ending();
          ending = true;
          break;
        case kEvents: break;
      }
      EXPECT_EQ(choice.SelectSystemOpen(), selectOpen);
    }
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << seed << ": " << history.str();
      return;
    }
  }
}

}  // namespace

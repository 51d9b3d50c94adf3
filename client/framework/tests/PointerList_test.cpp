#include "client/framework/PointerList.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// The data in list order, read forwards; checks on the way that the backward links and the
// count tell the same story, so a broken link shows as a failure rather than a wrong read.
std::vector<int> Contents(const CPointerList& list) {
  std::vector<int> forward;
  for (auto p = list.GetHeadPosition(); !p.IsEnd(); p = p.Next()) forward.push_back(*static_cast<int*>(p.Data()));
  std::vector<int> backward;
  for (auto p = list.GetTailPosition(); !p.IsEnd(); p = p.Previous()) {
    backward.insert(backward.begin(), *static_cast<int*>(p.Data()));
  }
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(static_cast<int>(forward.size()), list.GetCount());
  EXPECT_EQ(list.IsEmpty() != 0, forward.empty());
  return forward;
}

TEST(PointerList, AnEmptyListHasOnlyTheEndPosition) {
  CPointerList list;
  EXPECT_NE(list.IsEmpty(), 0);
  EXPECT_TRUE(list.FindIndex(0).IsEnd());
  EXPECT_TRUE(list.FindIndex(-1).IsEnd());
  EXPECT_TRUE(list.GetHeadPosition().IsEnd());
  EXPECT_EQ(list.RemoveHead(), nullptr);  // nothing to take: nothing changes
  EXPECT_EQ(list.GetCount(), 0);
  list.RemoveAt(list.FindIndex(0));
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(PointerList, AddsAtBothEndsAndFindsByIndex) {
  int a = 1, b = 2, c = 3, d = 4;
  CPointerList list;
  const auto pb = list.AddTail(&b);
  EXPECT_EQ(pb.Data(), &b);
  list.AddTail(&c);
  const auto pa = list.AddHead(&a);
  EXPECT_EQ(pa, list.GetHeadPosition());
  list.AddTail(&d);
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 3, 4}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*static_cast<int*>(list.FindIndex(i).Data()), i + 1) << i;
  EXPECT_TRUE(list.FindIndex(4).IsEnd());
  EXPECT_EQ(list.FindIndex(1), pb);
}

TEST(PointerList, TakingTheOnlyHeadLeavesARealEmptyList) {
  int a = 1, b = 2;
  CPointerList list;
  list.AddTail(&a);
  EXPECT_EQ(list.RemoveHead(), &a);
  EXPECT_TRUE(list.GetTailPosition().IsEnd());  // no last node left behind
  list.AddTail(&b);
  EXPECT_EQ(Contents(list), std::vector<int>{2});
  EXPECT_EQ(list.GetHeadPosition(), list.GetTailPosition());
}

TEST(PointerList, RemovesNodesAnywhere) {
  struct Case {
    const char* name;
    int index;
    std::vector<int> left;
  };
  const Case cases[] = {
      {"first", 0, {2, 3}},
      {"middle", 1, {1, 3}},
      {"last", 2, {1, 2}},
  };
  for (const Case& c : cases) {
    int v[3] = {1, 2, 3};
    CPointerList list;
    for (int& x : v) list.AddTail(&x);
    list.RemoveAt(list.FindIndex(c.index));
    EXPECT_EQ(Contents(list), c.left) << c.name;
  }

  int only = 7;
  CPointerList list;
  list.RemoveAt(list.AddTail(&only));
  EXPECT_EQ(Contents(list), std::vector<int>{});
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(list.GetHeadPosition().IsEnd());
  EXPECT_TRUE(list.GetTailPosition().IsEnd());
  EXPECT_EQ(only, 7);
}

TEST(PointerList, APositionOfAnotherListChangesNothing) {
  int a = 1, b = 2;
  CPointerList one, other;
  one.AddTail(&a);
  const auto foreign = other.AddTail(&b);
  one.RemoveAt(foreign);
  EXPECT_EQ(Contents(one), std::vector<int>{1});
  EXPECT_EQ(Contents(other), std::vector<int>{2});
}

TEST(PointerList, DestructionFreesTheNodesAndLeavesTheData) {
  // The data are heap objects the list must not free: the sanitizer's leak and double-free
  // checks watch the nodes, the values below watch the data.
  std::vector<int*> data = {new int(10), new int(20), new int(30)};
  {
    CPointerList list;
    for (int* p : data) list.AddTail(p);
    EXPECT_EQ(Contents(list), (std::vector<int>{10, 20, 30}));
  }
  EXPECT_EQ(*data[0] + *data[1] + *data[2], 60);
  for (int* p : data) delete p;
}

}  // namespace

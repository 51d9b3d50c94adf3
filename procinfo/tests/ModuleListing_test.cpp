/*
 * Checks ModuleListing, which prints a program's module and then its libraries one level deeper,
 * one line each. Each line is indented by four spaces plus three per level and ends with a running
 * number. One listing object keeps that number and the set of modules already shown across its
 * List calls, so a module seen before is marked with '*' instead of a new number. Listing stops
 * past depth 256 and after 256 lines.
 */
#include "procinfo/ModuleListing.h"

#include <gtest/gtest.h>

#include "ProcFixture.h"
#include "TestSupport.h"

namespace {

using gw::test::FakeProcess;
using gw::test::MapsLine;
using gw::test::ProcFixture;
constexpr pid_t P = gw::test::kFirstFakePid;

TEST(ModuleListing, PrintsAProgramAndItsLibraries) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(P)
               .Program("/opt/gw/gwserver")
               .Maps({MapsLine("/opt/gw/gwserver"), MapsLine("/lib/libc.so.6"), MapsLine("/lib/libm.so.6")}));
  proc.Add(FakeProcess(P + 1).Program("/opt/gw/gward").Maps({MapsLine("/lib/libQt.so"), MapsLine("/lib/libc.so.6")}));
  gw::ProcessSnapshot snapshot;
  ASSERT_EQ(snapshot.Take(proc.Root(), gw::ProcessSnapshot::Detail::Mappings), 0);
  const gw::ModuleHandle server = snapshot.Processes()[0].module;
  const gw::ModuleHandle client = snapshot.Processes()[1].module;

  gw::ModuleListing listing(snapshot);
  std::string out;
  // Level 0 puts 4 spaces before the program and 7 before its libraries. The maps line for the
  // program's own path is not printed again as a library.
  listing.List(server, 0, ' ', out);
  EXPECT_EQ(out,
            "    /opt/gw/gwserver  1\n"
            "       /lib/libc.so.6  2\n"
            "       /lib/libm.so.6  3\n");
  // Listed again in the same listing, a library already shown is only marked.
  out.clear();
  // The numbering goes on from 3 because the same listing object is reused, and libc, already
  // numbered 2, gets '*' instead.
  listing.List(client, 1, ' ', out);
  EXPECT_EQ(out,
            "       /opt/gw/gward  4\n"
            "          /lib/libQt.so  5\n"
            "          /lib/libc.so.6*\n");
  EXPECT_EQ(listing.Remembered(), 5);

  out.clear();
  // A fresh listing for an unknown handle still prints one line, named as unknown and numbered 1.
  gw::ModuleListing(snapshot).List(999, 0, ' ', out);
  EXPECT_EQ(out, "    <<Unknown Process>>  1\n");
  out.clear();
  // Depth 257 is past the limit, so nothing is written. At depth 256 only the program line is
  // written, indented 4 + 3 × 256 = 772 spaces, with the given character after the name. Its
  // libraries would fall at 257 and are left out.
  gw::ModuleListing(snapshot).List(server, 257, ' ', out);
  EXPECT_EQ(out, "");
  out.clear();
  gw::ModuleListing(snapshot).List(server, 256, 'x', out);
  EXPECT_EQ(out, std::string(768 + 4, ' ') + "/opt/gw/gwserverx\n");
}

TEST(ModuleListing, StopsAfter256Modules) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  auto big = gw::test::FakeProcess(P).Program("/opt/big");
  // 300 libraries plus the program line would be 301 lines.
  for (int i = 0; i < 300; ++i) big.maps.push_back(MapsLine("/lib/lib" + std::to_string(i) + ".so"));
  proc.Add(big);
  gw::ProcessSnapshot snapshot;
  ASSERT_EQ(snapshot.Take(proc.Root(), gw::ProcessSnapshot::Detail::Mappings), 0);
  std::string out;
  gw::ModuleListing listing(snapshot);
  listing.List(snapshot.Processes()[0].module, 0, ' ', out);
  std::size_t lines = 0;
  for (const char c : out) lines += c == '\n';
  // The program is number 1 and lib0 is number 2, so lib254 is number 256. lib255 would be the
  // 257th line and is never written.
  EXPECT_EQ(lines, 256u);
  EXPECT_NE(out.find("/lib/lib254.so  256\n"), std::string::npos);
  EXPECT_EQ(out.find("/lib/lib255.so"), std::string::npos);
}

}  // namespace

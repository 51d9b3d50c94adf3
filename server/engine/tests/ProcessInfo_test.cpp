// The server's calls into the process-information library by name: through the real library,
// and without it, when the operating-system shutdown must still go on.
#include "server/engine/OsShutdown.h"
#include "server/engine/ProcessInfo.h"

#include "TestSupport.h"
#include "platform/Profile.h"
#include "procinfo/gwprinfo.h"
#include "procinfo/tests/ProcFixture.h"

#include "server/engine/tests/RecordingLog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace {

using gw::test::RecordingLog;

class ProcessInfoLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", m_dir.Path()));
    std::filesystem::create_directories(m_dir.File("NETCHIME"));
  }
  void TearDown() override {
    SetProcessInfoLibraryName(GWPRINFO_LIBRARY_NAME);
    for (const char* key : {"InstallDirectory", "DirtyShutdown"}) gw::ProfileDeleteKey("Gridwarden", key);
  }

  gw::test::TempDir m_dir;
  gw::test::ProcFixture m_proc{m_dir.File("proc")};
  gw::test::ScopedEnv m_procRoot{"GRIDWARDEN_PROC_ROOT", m_dir.File("proc")};
};

TEST_F(ProcessInfoLibrary, CallsReachTheLibraryLoadedByName) {
  m_proc.Add(gw::test::FakeProcess(gw::test::kFirstFakePid).Program("/opt/gridwarden/Server/svconfig"));
  m_proc.Add(gw::test::FakeProcess(gw::test::kFirstFakePid + 1).Program("/usr/bin/editor"));
  RecordingLog log;

  EXPECT_EQ(LogProcessInfo("APPLOG.TXT", &log), 0UL);
  const std::string notice = m_dir.Read("NETCHIME/APPLOG.TXT");
  EXPECT_EQ(notice.rfind(std::string(71, '-') + "\r\nATTENTION:  A UPS SHUTDOWN WAS DETECTED on ", 0), 0u) << notice;
  EXPECT_NE(notice.find("4C4B41 - /opt/gridwarden/Server/svconfig\r\n"), std::string::npos) << notice;
  EXPECT_NE(notice.find("4C4B42 - /usr/bin/editor\r\n"), std::string::npos) << notice;
  EXPECT_TRUE(log.Lines().empty());

  EXPECT_EQ(QueryProcInstance("/opt/gridwarden/Server/svconfig"), std::optional<unsigned short>(1));
  EXPECT_EQ(QueryProcInstance("/opt/gridwarden/Server/SVCONFIG"), std::optional<unsigned short>(0));
}

// A library that is missing, is no library, or lacks the entry point: the notice is not
// written, one log line says why, and the shutdown that asked for it still starts the
// shutdown program.
TEST_F(ProcessInfoLibrary, WithoutItTheShutdownGoesOnAndOneLineSaysWhy) {
  const std::string notALibrary = m_dir.Write("lib/libgwprinfo.so", "not a shared library\n");
  const struct {
    std::string name;
    std::string why;
  } cases[] = {
      {m_dir.File("missing/libgwprinfo.so"), "missing/libgwprinfo.so"},
      {notALibrary, notALibrary},
      {GW_LAN_LIBRARY_PATH, "has no PitLogProcessInfo"},
  };
  for (const auto& library : cases) {
    SCOPED_TRACE(library.name);
    SetProcessInfoLibraryName(library.name);
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "0"));
    RecordingLog log;
    std::vector<std::string> started;
    COsShutdown shutdown(COsShutdownSteps{nullptr, [&log](const char* file) { return LogProcessInfo(file, &log); },
                                          [&](const std::string& program, const std::string& parameters) {
                                            started.push_back(program + " " + parameters);
                                            return pid_t{4242};
                                          }},
                         &log);
    ASSERT_TRUE(shutdown.Start());
    shutdown.WaitFinished();

    EXPECT_EQ(started, std::vector<std::string>{m_dir.File("SERVER/gwsd") + " SHUTDOWN"});
    EXPECT_EQ(gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or(""), "1");
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("NETCHIME/APPLOG.TXT")));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("The list of running processes is not written: the process-information library "
                                 "cannot be loaded (",
                                 0),
              0u)
        << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(library.why), std::string::npos) << log.Lines()[0];

    EXPECT_EQ(LogProcessInfo("APPLOG.TXT", nullptr), static_cast<unsigned long>(ELIBACC));
    EXPECT_EQ(QueryProcInstance("/usr/bin/editor"), std::nullopt);
  }
}

}  // namespace

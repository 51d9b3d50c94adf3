// The installation media as the build lays them out (the target `installation-media`), and
// batch installations from them into scratch folders, as an administrator makes them:
// - every program and library on the media, and so in an installation, names only run paths
//   relative to its own folder ($ORIGIN...) that stay inside the installation: nothing of the
//   build, where whoever can create that folder could put code into root's programs;
// - an installation and a reinstall over it have the modes of an installation (programs 0755,
//   other files 0644, folders 0755) whatever the media or an earlier installation left, and
//   their programs load nothing from the build;
// - a disk too small for the documentation, which every installation copies, is refused before
//   anything is copied (on a small disk of a mount namespace of the test's own).
#include "BatchRun.h"
#include "EndToEndSupport.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "install/InstallProfile.h"
#include "install/InstallSteps.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

const std::string kMedia = GW_INSTALLATION_MEDIA;
const std::string kBuild = GW_BUILD_DIR;

template <typename T>
bool ReadAt(std::ifstream& file, std::uint64_t offset, T& value) {
  file.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(file.read(reinterpret_cast<char*>(&value), sizeof value));
}

// The run path entries of an ELF file (DT_RPATH and DT_RUNPATH, split at ":"); nullopt for a
// file that is not a 64-bit ELF file.
std::optional<std::vector<std::string>> RunPathsOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return std::nullopt;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!ReadAt(file, header.e_shoff + i * header.e_shentsize, sections[i])) return std::nullopt;
  }
  std::vector<std::string> entries;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNAMIC || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      if (!ReadAt(file, section.sh_offset + at, entry) || entry.d_tag == DT_NULL) break;
      if (entry.d_tag != DT_RPATH && entry.d_tag != DT_RUNPATH) continue;
      file.seekg(static_cast<std::streamoff>(strings.sh_offset + entry.d_un.d_val));
      std::string text;
      std::getline(file, text, '\0');
      std::istringstream parts(text);
      for (std::string part; std::getline(parts, part, ':');) entries.push_back(part);
    }
  }
  return entries;
}

// Why a run path entry of `file` (below `root`) does not lead to a folder inside `root` from the
// file's own folder; "" when it does.
std::string RunPathProblem(const fs::path& root, const fs::path& file, const std::string& entry) {
  std::string rest;
  for (const char* origin : {"$ORIGIN", "${ORIGIN}"}) {
    const std::string mark = origin;
    if (entry.compare(0, mark.size(), mark) == 0 && (entry.size() == mark.size() || entry[mark.size()] == '/'))
      rest = "." + entry.substr(mark.size());
  }
  if (rest.empty()) return "not relative to the program's folder";
  const fs::path folder = (fs::relative(file.parent_path(), root) / rest).lexically_normal();
  if (folder.empty() || *folder.begin() == "..") return "leads outside the installation";
  return {};
}

struct RunPathReport {
  std::map<std::string, std::vector<std::string>> runPaths;  // every ELF file below the root
  std::vector<std::string> problems;
};

RunPathReport ReadRunPaths(const std::string& root) {
  RunPathReport report;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const auto entries = RunPathsOf(entry.path().string());
    if (!entries) continue;
    const std::string name = fs::relative(entry.path(), root).string();
    report.runPaths[name] = *entries;
    for (const std::string& runPath : *entries) {
      const std::string problem = RunPathProblem(root, entry.path(), runPath);
      if (!problem.empty()) report.problems.push_back(name + ": \"" + runPath + "\" " + problem);
    }
  }
  return report;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Every file and folder below `root` whose mode is not that of an installation: programs 0755,
// every other file 0644, folders 0755.
std::vector<std::string> ModeProblems(const std::string& root, const std::set<std::string>& programs) {
  std::vector<std::string> problems;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    const mode_t mode = ModeOf(entry.path().string());
    const mode_t wanted = entry.is_directory() || programs.count(name) ? 0755 : 0644;
    std::ostringstream text;
    text << name << " " << std::oct << mode << " (wanted " << wanted << ")";
    if (mode != wanted) problems.push_back(text.str());
  }
  return problems;
}

// The programs a whole installation holds.
const std::set<std::string> kPrograms = {"Client/gward", "Server/gwserver", "Server/gwsd", "Server/svconfig",
                                         "Document/vledit"};

class InstallationMediaTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* key : {"InstallDirectory", "StateDirectory"}) ProfileDeleteKey("Gridwarden", key);
  }
  // What the dynamic loader would load for `program` (it runs nothing of it).
  std::string LoaderList(const std::string& program) {
    test::ServerProcess loader(m_dir.Path(), {}, program, {"LD_TRACE_LOADED_OBJECTS=1", "LD_LIBRARY_PATH="});
    EXPECT_EQ(loader.WaitForExit(), 0) << program << "\n" << loader.Output();
    return loader.Output();
  }

  // Runs the shell `commands` in `folder` with a file system of `disk` bytes mounted at "$0", in
  // a user and mount namespace of its own, which no one else sees and which ends with it: their
  // exit status and output, or nullopt (with `output` saying why) without such a namespace.
  std::optional<int> RunOnADiskOfItsOwn(const std::string& folder, std::uint64_t disk, const std::string& commands,
                                        std::string& output) {
    const char* unshare = "/usr/bin/unshare";
    if (::access(unshare, X_OK) != 0) {
      output = std::string("no ") + unshare;
      return std::nullopt;
    }
    const std::string mount = m_dir.File("disk");
    fs::create_directories(mount);
    const std::string script =
        "mount -t tmpfs -o size=" + std::to_string(disk) + " gwtest \"$0\" || exit 99\n" + commands;
    test::ServerProcess shell(folder, {"--user", "--map-root-user", "--mount", "/bin/sh", "-c", script, mount},
                              unshare);
    const int status = shell.WaitForExit(std::chrono::seconds(120));
    output = shell.Output();
    if (status == 99 || output.find("unshare: ") != std::string::npos) {
      output = "no namespace of its own for the test's disk: " + output;
      return std::nullopt;
    }
    return status;
  }

  test::TempDir m_dir;
};

TEST_F(InstallationMediaTest, EveryProgramOnTheMediaNamesOnlyRunPathsInsideTheInstallation) {
  const RunPathReport media = ReadRunPaths(kMedia);
  EXPECT_TRUE(media.problems.empty()) << testing::PrintToString(media.problems);
  // Every program and library of the profile was read, and the installer itself.
  InstallProfile profile;
  int error = 0;
  ASSERT_TRUE(ReadInstallProfile(kMedia + "/" + kProfileName, profile, error)) << error;
  std::set<std::string> elf;
  for (const auto& [name, entries] : media.runPaths) elf.insert(name);
  for (const std::string name : {"install", "Server/libgwlan.so", "Server/libgwprinfo.so",
                                 "Server/libgwserverwindow.so"})
    EXPECT_TRUE(elf.count(name)) << name;
  for (const std::string& name : kPrograms) EXPECT_TRUE(elf.count(name)) << name;
  // Those that load a library of the installation find it beside them, or in the server's
  // folder beside the client's.
  EXPECT_EQ(media.runPaths.at("Server/gwserver"), std::vector<std::string>{"$ORIGIN"});
  EXPECT_EQ(media.runPaths.at("Server/gwsd"), std::vector<std::string>{"$ORIGIN"});
  EXPECT_EQ(media.runPaths.at("Client/gward"), std::vector<std::string>{"$ORIGIN/../Server"});
  // The check itself refuses what the build gives its programs.
  EXPECT_NE(RunPathProblem(kMedia, kMedia + "/Server/gwserver", kBuild + "/procinfo"), "");
  EXPECT_NE(RunPathProblem(kMedia, kMedia + "/Client/gward", "$ORIGIN/../../lib"), "");
  EXPECT_NE(RunPathProblem(kMedia, kMedia + "/Client/gward", "$ORIGINAL"), "");
  EXPECT_EQ(RunPathProblem(kMedia, kMedia + "/Client/gward", "${ORIGIN}/../Server/"), "");
}

// "--help" asks each program of the media for its usage: printed on standard output, exit 0,
// before any window opens (a window system that cannot be loaded would end the program) and
// without a file made anywhere.
TEST_F(InstallationMediaTest, EveryProgramPrintsItsUsageOnHelpAndOpensNoWindow) {
  const std::string home = m_dir.File("home");
  const std::string work = m_dir.File("work");
  fs::create_directories(home);
  fs::create_directories(work);
  const std::vector<std::string> environment = {
      "QT_QPA_PLATFORM=gridwarden-no-such-window-system", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
      "XDG_CACHE_HOME=" + home + "/.cache", "XDG_DATA_HOME=" + home + "/.local/share",
      "XDG_STATE_HOME=" + home + "/.local/state", "XDG_RUNTIME_DIR=" + home + "/run",
      "GRIDWARDEN_PROFILE=" + home + "/profile.ini"};
  for (const std::string program : {"Client/gward", "Server/svconfig", "Server/gwserver", "Document/vledit"}) {
    SCOPED_TRACE(program);
    const std::string name = fs::path(program).filename().string();
    test::ServerProcess run(work, {"--help"}, kMedia + "/" + program, environment);
    EXPECT_EQ(run.WaitForExit(), 0) << run.Output();
    EXPECT_EQ(run.Output().find("usage: "), 0u) << run.Output();
    EXPECT_NE(run.Output().find(name), std::string::npos) << run.Output();
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_TRUE(fs::is_empty(work));
  }
}

// An installation of every component into a scratch folder, then a reinstall over it after an
// earlier installer left modes open to others.
TEST_F(InstallationMediaTest, AnInstallationAndAReinstallHoldNothingOfTheBuildAndClosedModes) {
  const std::string target = m_dir.File("gridwarden");
  const mode_t umask = ::umask(0);  // what the installer makes must not depend on it
  std::string said;
  const int first = InstallFromMedia(kMedia, target, "client,server,drivers", said);
  ::umask(umask);
  ASSERT_EQ(first, 0) << said;

  auto inspect = [&] {
    const RunPathReport installed = ReadRunPaths(target);
    EXPECT_TRUE(installed.problems.empty()) << testing::PrintToString(installed.problems);
    for (const std::string& program : kPrograms) EXPECT_TRUE(installed.runPaths.count(program)) << program;
    EXPECT_EQ(ModeProblems(target, kPrograms), std::vector<std::string>{});
    // What the installed programs load, without help from the environment, is the
    // installation's or the system's.
    for (const std::string& program : kPrograms) {
      const std::string loads = LoaderList(target + "/" + program);
      EXPECT_EQ(loads.find(kBuild), std::string::npos) << program << "\n" << loads;
    }
    EXPECT_NE(LoaderList(target + "/Server/gwsd").find("libgwprinfo.so => " + target + "/Server/libgwprinfo.so"),
              std::string::npos);
  };
  inspect();

  // As an earlier installer with a permissive umask or media left them.
  ASSERT_EQ(::chmod((target + "/Document/vledit").c_str(), 06777), 0);
  ASSERT_EQ(::chmod((target + "/Client/client.lng").c_str(), 0666), 0);
  ASSERT_EQ(::chmod((target + "/Server").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((target + "/NETCHIME").c_str(), 01777), 0);
  const std::string settings = test::ReadWholeFile(target + "/Server/Server.ini");
  ASSERT_EQ(InstallFromMedia(kMedia, target, "client,server,drivers", said), 0) << said;
  inspect();
  EXPECT_EQ(test::ReadWholeFile(target + "/Server/Server.ini"), settings);  // kept on a reinstall
}

// Media whose files came to be open to everyone, setuid or setgid (as copied by hand or
// unpacked carelessly): none of those bits reaches the installation.
TEST_F(InstallationMediaTest, ModesOnTheMediaDoNotReachTheInstallation) {
  const std::string media = m_dir.File("media");
  fs::create_directories(media);
  for (const char* part : {"INSTALL.PRO", "Drivers", "Document"})
    fs::copy(kMedia + "/" + part, media + "/" + part, fs::copy_options::recursive);
  ASSERT_EQ(::chmod((media + "/Document/vledit").c_str(), 06777), 0);
  ASSERT_EQ(::chmod((media + "/Document/readme.txt").c_str(), 0666), 0);
  ASSERT_EQ(::chmod((media + "/Drivers/q1line.drv").c_str(), 02666), 0);
  ASSERT_EQ(::chmod((media + "/Document").c_str(), 0777), 0);
  const std::string target = m_dir.File("gridwarden");
  std::string said;
  ASSERT_EQ(InstallFromMedia(media, target, "drivers", said), 0) << said;
  EXPECT_EQ(ModeProblems(target, {"Document/vledit"}), std::vector<std::string>{});
  EXPECT_EQ(LoaderList(target + "/Document/vledit").find(kBuild), std::string::npos);
}

// A disk with room for the chosen components but not for the documentation: the installation
// is refused before anything is copied. The disk is a small file system mounted in a user and
// mount namespace of the installer's own, which no one else sees and which ends with it.
TEST_F(InstallationMediaTest, ADiskTooSmallForTheDocumentationIsRefusedBeforeCopying) {
  InstallProfile profile;
  int error = 0;
  ASSERT_TRUE(ReadInstallProfile(kMedia + "/" + kProfileName, profile, error)) << error;
  std::uint64_t documentation = 0;  // the viewer, the readme, the licence
  std::uint64_t withoutDocumentation = kBaseSpaceRequired;
  for (const ProfileEntry& entry : profile.entries) {
    if (entry.kind != ProfileEntry::Kind::Copy) continue;
    const std::uint64_t size = fs::file_size(SourcePathOf(entry, kMedia));
    if (entry.component == Component::Document) documentation += size;
    if (entry.component == Component::Drivers) withoutDocumentation += size;
  }
  ASSERT_GT(documentation, 100000u);
  const std::uint64_t disk = (withoutDocumentation + documentation / 2 + 4095) / 4096 * 4096;

  std::string output;
  const auto status = RunOnADiskOfItsOwn(kMedia, disk,
                                         "./install --batch --target \"$0/gridwarden\" --components drivers\n"
                                         "status=$?\n"
                                         "cd \"$0\" && find . -type f | sed 's/^/on the disk: /'\n"
                                         "exit $status\n",
                                         output);
  if (!status) GTEST_SKIP() << output;
  EXPECT_EQ(*status, 1) << output;
  EXPECT_NE(output.find("The components you have chosen need " + FormatBytes(withoutDocumentation + documentation)),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("on the disk: "), std::string::npos) << output;  // nothing was copied
  EXPECT_EQ(output.find("errno 28"), std::string::npos) << output;
}

// An upgrade on a nearly full disk: the files are replaced one at a time, so it needs room for
// the largest file in flight, not for a second installation. On a disk of the test's own (as
// above) that holds an installation of three 2 MB files with room for about one more, the
// reinstall goes through and replaces every file.
TEST_F(InstallationMediaTest, AnUpgradeOnANearlyFullDiskNeedsRoomForWhatItAddsOnly) {
  const std::string media = m_dir.File("media");
  fs::create_directories(media + "/Document");
  fs::create_directories(media + "/Drivers");
  fs::copy_file(kMedia + "/install", media + "/install");
  fs::copy_file(kMedia + "/Drivers/q1line.drv", media + "/Drivers/q1line.drv");
  constexpr std::uint64_t kFile = 2 << 20;
  for (const char* name : {"part1", "part2", "part3"}) std::ofstream(media + "/Document/" + name) << std::string(kFile, 'x');
  std::ofstream(media + "/INSTALL.PRO") << "q1line.drv /%Drivers\npart1 /%Document\npart2 /%Document\npart3 /%Document\n";
  // Room for the installation and one more file, far from room for two installations.
  const std::uint64_t disk = (kBaseSpaceRequired + 4 * kFile + (1 << 20)) / 4096 * 4096;

  std::string output;
  const auto status = RunOnADiskOfItsOwn(media, disk,
                                         "./install --batch --target \"$0/gridwarden\" --components drivers || exit 98\n"
                                         "echo 'first installation done'\n"
                                         "./install --batch --target \"$0/gridwarden\" --components drivers\n"
                                         "status=$?\n"
                                         "wc -c < \"$0/gridwarden/Document/part2\" | sed 's/^/part2 on the disk: /'\n"
                                         "exit $status\n",
                                         output);
  if (!status) GTEST_SKIP() << output;
  ASSERT_NE(output.find("first installation done"), std::string::npos) << output;
  EXPECT_EQ(*status, 0) << output;
  EXPECT_EQ(output.find("The components you have chosen need"), std::string::npos) << output;
  EXPECT_NE(output.find("part2 on the disk: " + std::to_string(kFile)), std::string::npos) << output;
}

}  // namespace
}  // namespace gw::install

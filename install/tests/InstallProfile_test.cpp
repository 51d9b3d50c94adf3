// The installation profile's lines, one table of cases, and whole profiles.
#include "install/InstallProfile.h"

#include "TestSupport.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace gw::install {
namespace {

using Kind = ProfileLine::Kind;
using Entry = ProfileEntry::Kind;

struct LineCase {
  const char* what;
  std::string line;
  Kind kind;
  // A row leaves `entry` as NoFolder when it gives only what, line and kind, which is what the
  // comment, empty and end-mark rows do; the fields after `kind` are compared only for Entry
  // lines.
  Entry entry = Entry::NoFolder;
  std::string fileName = {};
  std::string folder = {};
  // Compared only for Copy rows, so NoFolder and Refused rows leave it unset and whatever the
  // parser puts there goes unchecked.
  std::optional<Component> component = std::nullopt;
  std::string targetFolder = {};
};

// Each row feeds one line through ParseProfileLine; the kind is checked first, and the entry
// fields only when the line is an entry.
TEST(InstallProfileLine, TableOfLines) {
  const std::vector<LineCase> cases = {
      {"comment", "; the client", Kind::Comment},
      {"comment right at the start only", ";gward /%Client", Kind::Comment},
      // A profile line whose first character is a blank followed by ";" is not a comment.
      {"blank then ';' is no comment", " ;gward /%Client", Kind::Entry, Entry::Copy, ";gward", "Client",
       Component::Client, "Client"},
      {"empty", "", Kind::Empty},
      {"blanks only", "   \t ", Kind::Empty},
      {"CR LF only", "\r\n", Kind::Empty},
      {"end mark", "*", Kind::End},
      {"end mark after blanks", "  *\r", Kind::End},
      {"a star with more is a file name", "* /%Client", Kind::Entry, Entry::Copy, "*", "Client", Component::Client,
       "Client"},
      {"plain entry", "gward /%Client", Kind::Entry, Entry::Copy, "gward", "Client", Component::Client, "Client"},
      {"leading blanks and CR LF", "   gwserver /%Server\r\n", Kind::Entry, Entry::Copy, "gwserver", "Server",
       Component::Server, "Server"},
      {"folder in another letter case takes the installed spelling", "Readme.TXT /%DOCUMENT", Kind::Entry,
       Entry::Copy, "Readme.TXT", "DOCUMENT", Component::Document, "Document"},
      {"subfolder keeps its spelling, backslashes become slashes", "gward.HLP /%CLIENT\\Help\\En", Kind::Entry,
       Entry::Copy, "gward.HLP", "CLIENT/Help/En", Component::Client, "Client/Help/En"},
      {"other options are ignored", "q1line.drv /A /B /%drivers", Kind::Entry, Entry::Copy, "q1line.drv", "drivers",
       Component::Drivers, "Drivers"},
      {"the folder is the whole rest of the line", "x /%Shutdown /Q", Kind::Entry, Entry::Copy, "x", "Shutdown /Q",
       Component::Shutdown, "Shutdown /Q"},
      {"no folder option copies nothing", "gward /A", Kind::Entry, Entry::NoFolder, "gward"},
      {"a name alone copies nothing", "gward", Kind::Entry, Entry::NoFolder, "gward"},
      {"a folder of no component copies nothing", "gward /%Elsewhere", Kind::Entry, Entry::NoFolder, "gward",
       "Elsewhere"},
      {"empty folder copies nothing", "gward /%", Kind::Entry, Entry::NoFolder, "gward"},
      {"name with a slash is refused", "../gward /%Client", Kind::Entry, Entry::Refused, "../gward", "Client"},
      {"name with a backslash is refused", "a\\gward /%Client", Kind::Entry, Entry::Refused, "a\\gward", "Client"},
      {"dot-dot name is refused", ".. /%Client", Kind::Entry, Entry::Refused, "..", "Client"},
      {"folder climbing out is refused", "gward /%Client\\..\\..\\etc", Kind::Entry, Entry::Refused, "gward",
       "Client/../../etc"},
      {"absolute folder is refused", "passwd /%/etc", Kind::Entry, Entry::Refused, "passwd", "/etc"},
      {"absolute folder with a backslash is refused", "passwd /%\\etc", Kind::Entry, Entry::Refused, "passwd",
       "/etc"},
      {"drive folder is refused", "gward /%C:\\Client", Kind::Entry, Entry::Refused, "gward", "C:/Client"},
  };
  // SCOPED_TRACE tags every failure with the row's `what`, so a broken row can be found in the
  // output without an index.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProfileLine line = ParseProfileLine(c.line, 7);
    ASSERT_EQ(line.kind, c.kind);
    // Comment, empty and end-mark lines carry no entry worth checking, so the row ends after its
    // kind.
    if (c.kind != Kind::Entry) continue;
    EXPECT_EQ(line.entry.kind, c.entry);
    EXPECT_EQ(line.entry.lineNumber, 7);
    EXPECT_EQ(line.entry.fileName, c.fileName);
    EXPECT_EQ(line.entry.folder, c.folder);
    // Only a Copy entry resolves to a component and an installed folder spelling; for example,
    // "Readme.TXT /%DOCUMENT" gives Component::Document and "Document".
    if (c.entry == Entry::Copy) {
      EXPECT_EQ(line.entry.component, c.component);
      EXPECT_EQ(line.entry.targetFolder, c.targetFolder);
    }
    // A refused entry must say which line it came from and that it was skipped; every other entry,
    // NoFolder included, must carry an empty refusal.
    if (c.entry == Entry::Refused) {
      EXPECT_NE(line.entry.refusal.find("line 7"), std::string::npos) << line.entry.refusal;
      EXPECT_NE(line.entry.refusal.find("skipped"), std::string::npos) << line.entry.refusal;
    } else {
      EXPECT_TRUE(line.entry.refusal.empty());
    }
  }
}

TEST(InstallProfile, WholeProfilesStopAtTheEndMarkAndCountEveryLine) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<std::string, int>> entries;  // file name, line number
  };
  const std::string longName(2000, 'n');
  const std::vector<Case> cases = {
      {"empty profile", "", {}},
      {"end mark first", "*\ngward /%Client\n", {}},
      {"blank lines and comments are not entries", "\n; c\n\ngward /%Client\n  \n", {{"gward", 4}}},
      {"CR LF line ends", "; c\r\ngward /%Client\r\ngwserver /%Server\r\n*\r\nsvconfig /%Server\r\n",
       {{"gward", 2}, {"gwserver", 3}}},
      {"no line end at the end", "gward /%Client", {{"gward", 1}}},
      // Long lines are read whole: no piece of one becomes a line of its own.
      {"a 2000-character line is one entry", longName + " /%Client\nnext /%Client\n", {{longName, 1}, {"next", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const InstallProfile profile = ParseInstallProfile(c.text);
    // The count is asserted before the loop so the indexing below stays within both vectors.
    ASSERT_EQ(profile.entries.size(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(profile.entries[i].fileName, c.entries[i].first);
      EXPECT_EQ(profile.entries[i].lineNumber, c.entries[i].second);
    }
  }
}

// "Client/" plus 600 'f' makes a 607-character folder; its first part names the Client component,
// so the entry is Copy and keeps the folder unshortened.
TEST(InstallProfile, LongFolderIsReadWhole) {
  const std::string folder = "Client/" + std::string(600, 'f');
  const InstallProfile profile = ParseInstallProfile("gward /%" + folder + "\n");
  ASSERT_EQ(profile.entries.size(), 1u);
  EXPECT_EQ(profile.entries[0].folder, folder);
  EXPECT_EQ(profile.entries[0].kind, ProfileEntry::Kind::Copy);
}

// The same profile and error variables are reused: the failed read leaves ENOENT in `error`, and
// the later successful read must set it back to 0.
TEST(InstallProfile, ReadingAMissingFileFails) {
  test::TempDir dir;
  InstallProfile profile;
  int error = 0;
  EXPECT_FALSE(ReadInstallProfile(dir.File("INSTALL.PRO"), profile, error));
  EXPECT_EQ(error, ENOENT);
  dir.Write("INSTALL.PRO", "gward /%Client\n");
  EXPECT_TRUE(ReadInstallProfile(dir.File("INSTALL.PRO"), profile, error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(profile.entries.size(), 1u);
}

// The media holds CLIENT/Help/GWARD.hlp, while the line says client\HELP. The source is found by
// matching each path part in any letter case. The target uses the component's installed spelling
// "Client" but keeps "HELP" as written.
TEST(InstallProfile, SourcesAreFoundInAnyLetterCaseTargetsKeepTheInstalledSpelling) {
  test::TempDir media;
  media.Write("CLIENT/Help/GWARD.hlp", "help");
  const ProfileEntry entry = ParseProfileLine("GWARD.hlp /%client\\HELP", 1).entry;
  ASSERT_EQ(entry.kind, ProfileEntry::Kind::Copy);
  EXPECT_EQ(SourcePathOf(entry, media.Path()), media.File("CLIENT/Help/GWARD.hlp"));
  EXPECT_EQ(TargetPathOf(entry, "/opt/gridwarden"), "/opt/gridwarden/Client/HELP/GWARD.hlp");
}

// Client counts both of its files, 1500 + 500 = 2000, although the second line spells the folder
// CLIENT. Shutdown's only file is missing, so it is 0. The refused "../x" line adds nothing. The
// five values follow the order Client, Server, Shutdown, Drivers, Document.
TEST(InstallProfile, ComponentSizesAreMeasuredOnTheMedia) {
  test::TempDir media;
  media.Write("Client/gward", std::string(1500, 'c'));
  media.Write("Client/gward.hlp", std::string(500, 'h'));
  media.Write("Server/gwserver", std::string(700, 's'));
  media.Write("Drivers/q1line.drv", std::string(30, 'd'));
  media.Write("Document/README", std::string(99, 'r'));
  const InstallProfile profile = ParseInstallProfile(
      "gward /%Client\ngward.hlp /%CLIENT\ngwserver /%Server\nmissing /%Shutdown\nq1line.drv /%Drivers\n"
      "README /%Document\n../x /%Client\n");
  const ComponentSizes sizes = MeasureComponentSizes(profile, media.Path());
  EXPECT_EQ(sizes, (ComponentSizes{2000, 700, 0, 30, 99}));  // the documentation counts too
}

// A component is on the media when one of its files is there (a link too: the copying refuses
// it with a message); a missing file or a folder does not count. Those the media lacks are
// deselected and named.
TEST(InstallProfile, OnlyComponentsWithFilesOnTheMediaAreOffered) {
  // On the media, Client has gward though its "missing" line does not, so it counts. Shutdown's
  // only named file, shutdown.ini, is a folder, so it does not count. Drivers' file is a link, and
  // that counts.
  test::TempDir media;
  media.Write("Client/gward", "c");
  media.Write("Server/gwserver", "s");
  media.Write("elsewhere", "d");
  std::filesystem::create_directories(media.File("Drivers"));
  std::filesystem::create_directories(media.File("Shutdown/shutdown.ini"));
  std::filesystem::create_symlink(media.File("elsewhere"), media.File("Drivers/q1line.drv"));
  const InstallProfile profile = ParseInstallProfile(
      "gward /%Client\nmissing /%Client\ngwserver /%Server\nshutdown.ini /%Shutdown\nq1line.drv /%Drivers\n");
  const ComponentPresence present = ComponentsOnMedia(profile, media.Path());
  EXPECT_EQ(present, (ComponentPresence{true, true, false, true}));
  // Drivers is switched off before the call, so the call itself only has to deselect Shutdown.
  ComponentSelection selection;
  selection.Set(Component::Drivers, false);
  // The returned names are only the components this call deselected: Shutdown, absent from the
  // media; Drivers is present and was already off, so it is not named.
  EXPECT_EQ(KeepOnlyComponentsOnMedia(selection, present), std::vector<std::string>{"Gridwarden Shutdown Client"});
  EXPECT_TRUE(selection.Selected(Component::Client));
  EXPECT_TRUE(selection.Selected(Component::Server));
  EXPECT_FALSE(selection.Selected(Component::Shutdown));
  EXPECT_FALSE(selection.Selected(Component::Drivers));
}

// The profile of the installation media the build lays out: every line installs a file, and
// the driver files it names are the shipped ones.
TEST(InstallProfile, TheMediaProfileInstallsEveryLine) {
  // GW_MEDIA_PROFILE names the profile the build lays out; on failure the assertion shows the
  // errno left in `error`.
  InstallProfile profile;
  int error = 0;
  ASSERT_TRUE(ReadInstallProfile(GW_MEDIA_PROFILE, profile, error)) << error;
  // An empty profile would pass the loop below with nothing checked, so it is refused first.
  ASSERT_FALSE(profile.entries.empty());
  for (const auto& entry : profile.entries) {
    SCOPED_TRACE(entry.fileName);
    EXPECT_EQ(entry.kind, ProfileEntry::Kind::Copy);
    // Every driver line must name a file that exists under GW_SHIPPED_DRIVERS by the same file
    // name.
    if (entry.component == Component::Drivers) {
      EXPECT_TRUE(std::filesystem::exists(std::string(GW_SHIPPED_DRIVERS) + "/" + entry.fileName));
    }
  }
}

// The readme the media installs as Document/readme.txt speaks to whoever installed the system:
// what each program is, choosing the driver and port, starting and stopping the server, where
// settings and logs are, and how to remove it; not how to build it.
TEST(InstallProfile, TheMediaInstallsTheReadmeForThePersonWhoInstalled) {
  InstallProfile profile;
  int error = 0;
  ASSERT_TRUE(ReadInstallProfile(GW_MEDIA_PROFILE, profile, error)) << error;
  bool listed = false;
  for (const auto& entry : profile.entries) {
    // `listed` turns true once any entry installs readme.txt into Document; the loop still visits
    // every entry so the README.md check covers them all.
    listed = listed || (entry.fileName == "readme.txt" && entry.component == Component::Document);
    EXPECT_NE(entry.fileName, "README.md");  // the developers' readme stays out
  }
  EXPECT_TRUE(listed);
  std::string text;
  // The readme is read from GW_MEDIA_README, which must itself be named readme.txt, the name the
  // profile installs.
  ASSERT_TRUE(ReadTextFile(GW_MEDIA_README, text));
  EXPECT_EQ(std::filesystem::path(GW_MEDIA_README).filename(), "readme.txt");
  // Each phrase must appear somewhere in the text; a failure streams the missing phrase.
  for (const char* part :
       {"Server/gwserver", "Server/svconfig", "Server/gwsd", "Client/gward", "Document/vledit", "Drivers/",
        "Gridwarden Server Setup", "q1line", "smartsig", "ccncnc", "/dev/ttyUSB0", "COM1 to COM4",
        "systemctl start gwserver", "systemctl stop gwserver", "systemctl enable --now gwserver.service",
        "~/.config/autostart/gridwarden-server.desktop", "Exit Gridwarden Server", "Server/Server.ini",
        "profile.ini", "/var/lib/gridwarden/DirtyShutdown", "~/.local/state/gridwarden", "~/.config/gridwarden/client.ini",
        "Removing Gridwarden", "rm -r /opt/gridwarden", "rm -r ~/gridwarden", "Exit status: 0 installed"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // Words that belong to building the code must not appear anywhere in the readme.
  for (const char* part : {"cmake", "build/", "tools/", "ninja", "CTest", "upssim"})
    EXPECT_EQ(text.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace gw::install

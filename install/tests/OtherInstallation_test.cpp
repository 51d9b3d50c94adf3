// Which installation the unit and the entries belong to, read back from the files the installer
// writes (their quoting undone), and which of them another installation into a given folder
// would take over.
#include "install/OtherInstallation.h"

#include "TestSupport.h"
#include "install/DesktopObjects.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

const DesktopObject& ObjectFor(const char* program, DesktopObjectKind kind = DesktopObjectKind::Program) {
  for (const auto& object : DesktopObjectTable())
    if (object.kind == kind && std::string(object.program) == program) return object;
  throw std::runtime_error(program);
}

class OtherInstallationTest : public ::testing::Test {
 protected:
  SystemLocations Locations(bool root) const {
    SystemLocations locations;
    locations.forEveryUser = root;
    locations.applications = m_dir.File("applications");
    if (root) {
      locations.systemdUnits = m_dir.File("units");
    } else {
      locations.autostart = m_dir.File("autostart");
    }
    return locations;
  }
  // The entry of `program` (or the server's start) as the installer writes it for `target`.
  void WriteEntry(const SystemLocations& locations, const char* program, const std::string& target) const {
    m_dir.Write(fs::relative(locations.applications, m_dir.Path()).string() + "/" + ProgramEntryName(ObjectFor(program)),
                ProgramEntryText(ObjectFor(program), target, ""));
  }
  void WriteStart(const SystemLocations& locations, const std::string& target) const {
    if (locations.forEveryUser) {
      m_dir.Write("units/" + std::string(kServerUnitName), ServerUnitText(ShippedServerUnit(), target).value_or(""));
    } else {
      m_dir.Write(std::string("autostart/") + kAutostartEntryName,
                  ProgramEntryText(ObjectFor("gwserver", DesktopObjectKind::ServerAtStart), target, ""));
    }
  }

  test::TempDir m_dir;
};

// Folders with blanks, "%", "\" and quotes come back as they were written, from the unit as
// from the entries; an entry that names no program folder of the installation counts for none.
TEST_F(OtherInstallationTest, TheObjectsNameTheirInstallationsWhateverTheFolderIsCalled) {
  for (const std::string& folder : {std::string("/opt/gridwarden"), m_dir.File("Grid Warden 100%"),
                                    m_dir.File("a\\b \"c\" $d")}) {
    for (const bool root : {false, true}) {
      SCOPED_TRACE(folder + (root ? " (root)" : " (a user)"));
      fs::remove_all(m_dir.File("applications"));
      const SystemLocations locations = Locations(root);
      WriteStart(locations, folder);
      WriteEntry(locations, "gward", folder);
      WriteEntry(locations, "vledit", folder);
      m_dir.Write("applications/gridwarden-svconfig.desktop", "[Desktop Entry]\nPath=/usr/bin\n");
      const std::vector<InstallationObject> objects = ObjectsOfInstallations(locations);
      ASSERT_EQ(objects.size(), 3u);
      EXPECT_EQ(objects[0].path, root ? m_dir.File("units/gwserver.service")
                                      : m_dir.File("autostart/gridwarden-server.desktop"));
      EXPECT_EQ(objects[1].path, m_dir.File("applications/gridwarden-gward.desktop"));
      EXPECT_EQ(objects[2].path, m_dir.File("applications/gridwarden-vledit.desktop"));
      for (const auto& object : objects) EXPECT_EQ(object.installation, folder) << object.path;
    }
  }
}

// Objects of the target itself (by its name or through a link to it) and of folders that are
// gone are nobody else's; the others are grouped by installation in the order met, and the
// texts name each installation with its objects and the target.
TEST_F(OtherInstallationTest, OnlyObjectsOfAnotherExistingFolderCount) {
  const SystemLocations locations = Locations(true);
  const std::string target = m_dir.File("target");
  const std::string first = m_dir.File("first");
  const std::string second = m_dir.File("second");
  for (const auto& folder : {target, first, second}) fs::create_directories(folder);
  fs::create_directory_symlink(target, m_dir.File("link"));

  WriteStart(locations, first);
  WriteEntry(locations, "gward", second);
  WriteEntry(locations, "vledit", first);
  WriteEntry(locations, "svconfig", m_dir.File("removed"));
  WriteEntry(locations, "gwserver", target + "/");
  const std::vector<OtherInstallation> others = OtherInstallations(target, locations);
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(others[0].folder, first);
  EXPECT_EQ(others[0].objects, (std::vector<std::string>{m_dir.File("units/gwserver.service"),
                                                         m_dir.File("applications/gridwarden-vledit.desktop")}));
  EXPECT_EQ(others[1].folder, second);
  EXPECT_EQ(others[1].objects, std::vector<std::string>{m_dir.File("applications/gridwarden-gward.desktop")});

  const std::string question = OtherInstallationText(others, target, true);
  const std::string refusal = OtherInstallationText(others, target, false);
  for (const std::string& text : {question, refusal}) {
    EXPECT_NE(text.find("The Gridwarden installation in " + first + " is started through:\n  " +
                        m_dir.File("units/gwserver.service") + "\n  " + m_dir.File("applications/gridwarden-vledit.desktop")),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("The Gridwarden installation in " + second), std::string::npos) << text;
    EXPECT_NE(text.find("Installing into " + target), std::string::npos) << text;
  }
  EXPECT_NE(question.find("Do you want to install into " + target + " anyway?"), std::string::npos);
  EXPECT_NE(refusal.find("--take-over"), std::string::npos);

  // Through a link to the target the entry is the target's own.
  WriteEntry(locations, "gward", m_dir.File("link"));
  const auto fromLink = OtherInstallations(target, locations);
  ASSERT_EQ(fromLink.size(), 1u);
  EXPECT_EQ(fromLink[0].folder, first);
  // Into the first: the target's objects (by its name and through the link) are the other's.
  const auto intoFirst = OtherInstallations(first, locations);
  ASSERT_EQ(intoFirst.size(), 1u);
  EXPECT_EQ(intoFirst[0].objects, (std::vector<std::string>{m_dir.File("applications/gridwarden-gwserver.desktop"),
                                                            m_dir.File("applications/gridwarden-gward.desktop")}));
}

}  // namespace
}  // namespace gw::install

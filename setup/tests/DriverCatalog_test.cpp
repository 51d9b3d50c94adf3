// The driver list: which files are listed, their identities and detail lines, the order of
// the tree and the first selection.
#include "setup/DriverCatalog.h"

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "common/TranslateText.h"
#include "server/model/UpsSection.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace gw::setup;

// Builds a driver file's text: a comment line, a [UPS] section with identity, version, date and
// type, then a [Communications] section, so the reader must stop [UPS] at the next header.
std::string DriverText(const std::string& manufacturer, const std::string& model, const std::string& driver,
                       const std::string& type = "Smart") {
  return "; a driver\n[UPS]\nManufacturer=" + manufacturer + "\nModel=" + model + "\nDriver=" + driver +
         "\nVersion=1.0\nDate=12/14/2026\nType=" + type + "\n\n[Communications]\nBaudRates=2400\n";
}

// Makes a catalog entry directly, with no file behind it; the file name is the driver stem plus
// ".drv" and the type defaults to Smart.
DriverFileInfo Info(const std::string& manufacturer, const std::string& model, const std::string& driver,
                    int type = UPS_MODE_SMART) {
  DriverFileInfo info;
  info.fileName = driver + ".drv";
  info.model.Manufacturer = manufacturer;
  info.model.Model = model;
  info.model.DriverFile = driver;
  info.type = type;
  return info;
}

// Collects the manufacturer nodes' texts in tree order, so a comparison shows how the tree sorted
// them.
std::vector<std::string> Makers(const DriverTree& tree) {
  std::vector<std::string> names;
  for (const auto& maker : tree.manufacturers) names.push_back(maker.text);
  return names;
}

TEST(DriverCatalog, OnlyDrvFilesInAnyLetterCaseAreListedInNameOrder) {
  gw::test::TempDir dir;
  dir.Write("Server/.keep", "");
  // Of these names, only those ending in ".drv" in any letter case are expected, ".drv" itself
  // included; "drv" and "x.drv.bak" are not.
  for (const char* name : {"b.drv", "A.DRV", "c.Drv", "notes.txt", "drv", "x.drv.bak", ".drv"}) dir.Write(std::string("DRIVERS/") + name, "");
  // A folder and a pipe named like drivers are left out; the symbolic link to b.drv is listed
  // because it leads to a regular file.
  ASSERT_EQ(::mkdir(dir.File("DRIVERS/folder.drv").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(dir.File("DRIVERS/pipe.drv").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("b.drv", dir.File("DRIVERS/link.drv").c_str()), 0);
  gw::test::ScopedWorkingDirectory cwd(dir.File("Server"));
  EXPECT_EQ(DriversFolder(), "../DRIVERS");
  EXPECT_EQ(DriverFileNames(DriversFolder()),
            (std::vector<std::string>{".drv", "A.DRV", "b.drv", "c.Drv", "link.drv"}));
}

TEST(DriverCatalog, IdentitiesComeFromTheUpsSectionAsTheServerReadsIt) {
  gw::test::TempDir dir;
  // The Type value "nono" in small letters still gives the NONO type.
  dir.Write("Drivers/a.drv", DriverText("Alpha", "One", "alpha1", "nono"));
  // The later line of a key wins; CR LF lines.
  dir.Write("Drivers/b.drv", "[UPS]\r\nManufacturer=Old\r\nManufacturer=Beta\r\nModel=Two\r\nDriver=beta2\r\n");
  dir.Write("Drivers/c.drv", "[Communications]\nBaudRates=1200\n");  // no [UPS]
  // sizeof counts the literal's closing NUL, so one is taken off; the std::string built from
  // pointer and length keeps the embedded NULs, which put bytes before the [UPS] header.
  const char binary[] = "\0\x01\xff[UPS]\0Model=\xfe\n\x7f";
  dir.Write("Drivers/d.drv", std::string(binary, sizeof binary - 1));
  // A valid driver followed by 9 MiB of filler gives no identity at all, so a file over the size
  // bound is not read in part.
  dir.Write("Drivers/e.drv", DriverText("Huge", "Big", "huge") + std::string(9u * 1024u * 1024u, 'x'));
  const std::vector<DriverFileInfo> files = ReadDriverFolder(dir.File("Drivers"));
  // Files that give no identity are still listed.
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0].model.Manufacturer, "Alpha");
  EXPECT_EQ(files[0].model.DriverFile, "alpha1");
  EXPECT_EQ(files[0].model.Version, "1.0");
  EXPECT_EQ(files[0].model.Date, "12/14/2026");
  EXPECT_EQ(files[0].type, UPS_MODE_NONO);
  EXPECT_EQ(files[1].model.Manufacturer, "Beta");
  EXPECT_EQ(files[1].model.DriverFile, "beta2");
  EXPECT_EQ(files[1].type, UPS_MODE_SMART);
  for (std::size_t i : {2u, 3u, 4u}) {
    SCOPED_TRACE(files[i].fileName);
    EXPECT_EQ(files[i].model.Manufacturer, "");
    EXPECT_EQ(files[i].model.Model, "");
    EXPECT_EQ(files[i].model.DriverFile, "");
    // An unread or typeless file counts as Smart.
    EXPECT_EQ(files[i].type, UPS_MODE_SMART);
  }
}

TEST(DriverCatalog, DetailLinesNameFileDateVersionAndType) {
  const struct {
    int type;
    const char* text;
  } types[] = {{UPS_MODE_SMART, "Smart"},
               {UPS_MODE_NONO, "Contact Closure(NONO)"},
               {UPS_MODE_NONC, "Contact Closure(NONC)"},
               {UPS_MODE_NCNO, "Contact Closure(NCNO)"},
               {UPS_MODE_NCNC, "Contact Closure(NCNC)"},
               {7, "Smart"}};
  for (const auto& t : types) EXPECT_EQ(UpsTypeText(t.type), t.text);
  DriverFileInfo info = Info("Generic", "Contact Closure NONO", "ccnono", UPS_MODE_NONO);
  info.model.Version = "1.0";
  info.model.Date = "12/14/2026";
  EXPECT_EQ(DriverDetailLines(info), (std::vector<std::string>{"File = ccnono", "Date = 12/14/2026", "Version = 1.0",
                                                               "UPS Type = Contact Closure(NONO)"}));
}

TEST(DriverCatalog, DetailLabelsAreTranslatedWithTheDriverLanguageFile) {
  gw::test::TempDir dir;
  dir.Write("Drivers/driver.lng", "[FILE]\nFR=Fichier\n[UPS TYPE]\nFR=Type d'onduleur\n[CONTACT CLOSURE]\nFR=Contact sec\n");
  dir.Write("Server/.keep", "");
  const std::string folder = TranslationFolder();
  SetTranslationFolder(dir.File("Server"));
  SetCurrentLanguage("FR");
  const auto lines = DriverDetailLines(Info("Generic", "CC", "ccncnc", UPS_MODE_NCNC));
  // The language and folder are put back before the checks, so no other test runs with French or
  // the temporary folder.
  SetCurrentLanguage("EN");
  SetTranslationFolder(folder);
  EXPECT_EQ(lines.front(), "Fichier = ccncnc");
  // Only the "Contact Closure" words are translated; the "(NCNC)" suffix stays as it is.
  EXPECT_EQ(lines.back(), "Type d'onduleur = Contact sec(NCNC)");
}

// Drivers whose manufacturers are Zeta, Alpha and Velmora are listed as Alpha, Velmora, Zeta; a
// manufacturer written alpha in small letters sorts after Zeta (letter case counts).
TEST(DriverCatalog, ManufacturersAndModelsStandInByteOrder) {
  const std::vector<DriverFileInfo> files = {Info("Zeta", "Z1", "z1"), Info("Alpha", "A2", "a2"),
                                             Info("Velmora", "V1", "v1"), Info("Alpha", "A1", "a1")};
  DriverTree tree = BuildDriverTree(files, "");
  EXPECT_EQ(Makers(tree), (std::vector<std::string>{"Alpha", "Velmora", "Zeta"}));
  ASSERT_EQ(tree.manufacturers[0].models.size(), 2u);
  EXPECT_EQ(tree.manufacturers[0].models[0].text, "A1");
  EXPECT_EQ(tree.manufacturers[0].models[1].text, "A2");

  std::vector<DriverFileInfo> more = files;
  more.push_back(Info("alpha", "a", "lower"));
  more.push_back(Info("", "", ""));  // a file without [UPS]
  more.push_back(Info("\xc3\x89lan", "E", "e"));
  tree = BuildDriverTree(more, "");
  // The empty manufacturer sorts first, and "Élan" comes last because its first byte, 0xC3, is
  // above every ASCII letter.
  EXPECT_EQ(Makers(tree), (std::vector<std::string>{"", "Alpha", "Velmora", "Zeta", "alpha", "\xc3\x89lan"}));
}

TEST(DriverCatalog, FilesOfOneModelShareItsNode) {
  const std::vector<DriverFileInfo> files = {Info("Alpha", "A1", "first"), Info("Alpha", "A1", "second"),
                                             Info("Alpha", "A1", "third")};
  DriverTree tree = BuildDriverTree(files, "");
  ASSERT_EQ(tree.manufacturers.size(), 1u);
  ASSERT_EQ(tree.manufacturers[0].models.size(), 1u);
  const ModelNode& node = tree.manufacturers[0].models[0];
  // The node keeps the indices of its files in input order, and its stem is the first file's
  // driver unless the current driver is among them.
  EXPECT_EQ(node.files, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(node.stem, "first");
  // The node loads the driver Server.ini names when it holds it.
  EXPECT_EQ(BuildDriverTree(files, "second").manufacturers[0].models[0].stem, "second");
}

TEST(DriverCatalog, TheFirstSelectionFollowsItsOrder) {
  const DriverFileInfo alpha = Info("Alpha", "A1", "a1");
  const DriverFileInfo alphaCc = Info("Alpha", "A2", "a2", UPS_MODE_NONO);
  const DriverFileInfo velmoraSmart1 = Info("Velmora", "V1", "v1");
  const DriverFileInfo velmoraSmart2 = Info("Velmora", "V2", "v2");
  const DriverFileInfo velmoraCc = Info("Velmora", "VC", "vc", UPS_MODE_NCNC);
  const DriverFileInfo zeta = Info("Zeta", "Z1", "z1");
  const struct {
    const char* what;
    std::vector<DriverFileInfo> files;
    std::string current;
    int manufacturer;
    int model;
  } cases[] = {
      {"the driver Server.ini names", {zeta, velmoraSmart1, alphaCc, alpha}, "a2", 0, 1},
      {"the last file naming it", {alpha, Info("Zeta", "Z9", "a1")}, "a1", 1, 0},
      {"else the last smart model of the maker", {velmoraSmart1, zeta, velmoraCc, velmoraSmart2}, "none", 0, 1},
      {"no current driver: the maker's smart model", {alpha, velmoraSmart1}, "", 1, 0},
      {"else the maker's node", {alpha, velmoraCc}, "none", 1, -1},
      {"else the first manufacturer", {zeta, alpha}, "none", 0, -1},
      {"an empty DriverFile does not pick a file without a Driver key", {Info("", "", ""), zeta}, "", 0, -1},
      {"nothing to select", {}, "a1", -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DriverTree tree = BuildDriverTree(c.files, c.current);
    // The tree built for the same current name is passed along with the files, which
    // FirstSelection consults for the types and stems it compares.
    const TreeNodeRef first = FirstSelection(tree, c.files, c.current);
    EXPECT_EQ(first.manufacturer, c.manufacturer);
    EXPECT_EQ(first.model, c.model);
  }
}

}  // namespace

/*
 * Reads the folder's .drv files and groups them into the manufacturer/model tree the driver page
 * shows, plus the texts that describe one file. DriverFileNames lists and sorts the files,
 * ReadDriverFolder reads each one's UPS section, and BuildDriverTree groups them into sorted nodes
 * whose file lists hold indices into that same vector. FirstSelection must get the tree built from
 * those same files and the same current driver name, or Locate finds nothing.
 */
#include "setup/DriverCatalog.h"

#include "common/TranslateText.h"
#include "platform/Paths.h"
#include "server/model/IniSectionReader.h"
#include "server/model/UpsSection.h"
#include "setup/SectionRead.h"
#include "setup/SettingsLines.h"

#include <algorithm>
#include <filesystem>

int ReadDrvUpsSection(const std::string& path, std::string& manufacturer, std::string& model, std::string& driver,
                      std::string& version, std::string& date, int& type) {
  // The type is set before any read, so a file that cannot be read, or whose UPS section is
  // refused, still reports Smart.
  type = UPS_MODE_SMART;
  std::vector<std::string> lines;
  if (gw::setup::ReadSettingsLines(path, lines) != gw::setup::LinesRead::Read) return 0;
  if (!ReadUpsSection(lines, manufacturer, model, version, date, type)) return 0;
  CIniSection section;
  section.Load(lines, "UPS");
  gw::setup::TakeText(section, "Driver", driver);
  return 1;
}

namespace gw::setup {
namespace {

bool EndsWithDrv(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // Only ASCII capitals are lowered, so "X.DRV" and "x.Drv" both count, and a name that is just
  // ".drv" passes too.
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".drv";
}

// The position of `text` among `nodes` ordered by byte value; inserts a new node there when no
// node has that text.
template <class Node>
std::size_t FindOrInsert(std::vector<Node>& nodes, const std::string& text) {
  const auto at = std::lower_bound(nodes.begin(), nodes.end(), text,
                                   [](const Node& node, const std::string& t) { return node.text < t; });
  // Returns the existing index on a match. Otherwise the insert shifts later nodes and may move
  // the vector, which is why BuildDriverTree takes its references only after each call.
  if (at != nodes.end() && at->text == text) return static_cast<std::size_t>(at - nodes.begin());
  const std::size_t index = static_cast<std::size_t>(at - nodes.begin());
  Node node;
  node.text = text;
  nodes.insert(at, std::move(node));
  return index;
}

// An empty DriverFile (no Server.ini) names no driver, not the files that lack a Driver key.
bool IsCurrent(const DriverFileInfo& file, const std::string& currentDriverFile) {
  return !currentDriverFile.empty() && file.model.DriverFile == currentDriverFile;
}

TreeNodeRef Locate(const DriverTree& tree, const DriverFileInfo& file) {
  for (std::size_t m = 0; m < tree.manufacturers.size(); ++m) {
    const ManufacturerNode& maker = tree.manufacturers[m];
    if (maker.text != file.model.Manufacturer) continue;
    for (std::size_t n = 0; n < maker.models.size(); ++n) {
      if (maker.models[n].text == file.model.Model) return {static_cast<int>(m), static_cast<int>(n)};
    }
  }
  return {};
}

}  // namespace

std::string DriversFolder() { return gw::ResolvePath("../Drivers"); }

std::string NoDriverFilesMessage(const char* text, const std::string& folder) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  // Falls back to the folder as given when its absolute form cannot be made.
  const std::string shown = error ? folder : absolute.lexically_normal().string();
  return TranslateText(text, TRANSLATE_CLIENT) + "\n\n" + shown;
}

std::vector<std::string> DriverFileNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code kind;
    const std::string name = entry.path().filename().string();
    // A failed type check reports false, so entries that cannot be examined are left out. The
    // byte-value sort fixes the file order, and with it the indices the tree stores.
    if (EndsWithDrv(name) && entry.is_regular_file(kind)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<DriverFileInfo> ReadDriverFolder(const std::string& folder) {
  std::vector<DriverFileInfo> files;
  for (const std::string& name : DriverFileNames(folder)) {
    DriverFileInfo file;
    file.fileName = name;
    // The result is ignored, so a file that cannot be read still keeps its place under its
    // fileName, with type Smart.
    static_cast<void>(ReadDrvUpsSection(folder + "/" + name, file.model.Manufacturer, file.model.Model,
                                        file.model.DriverFile, file.model.Version, file.model.Date, file.type));
    files.push_back(std::move(file));
  }
  return files;
}

std::string UpsTypeText(int type) {
  static const char* const kSuffixes[] = {"", "(NONO)", "(NONC)", "(NCNO)", "(NCNC)"};
  // Types outside the contact-closure range, Smart included, show as Smart. The others get the
  // translated label plus the suffix that the type value indexes.
  if (type < UPS_MODE_NONO || type > UPS_MODE_NCNC) return TranslateText("Smart", TRANSLATE_DRIVER);
  return TranslateText("Contact Closure", TRANSLATE_DRIVER) + kSuffixes[type];
}

std::vector<std::string> DriverDetailLines(const DriverFileInfo& file) {
  const auto line = [](const char* label, const std::string& value) {
    return TranslateText(label, TRANSLATE_DRIVER) + " = " + value;
  };
  return {line("File", file.model.DriverFile), line("Date", file.model.Date), line("Version", file.model.Version),
          line("UPS Type", UpsTypeText(file.type))};
}

DriverTree BuildDriverTree(const std::vector<DriverFileInfo>& files, const std::string& currentDriverFile) {
  DriverTree tree;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const DriverFileInfo& file = files[i];
    const std::size_t makerIndex = FindOrInsert(tree.manufacturers, file.model.Manufacturer);
    ManufacturerNode& maker = tree.manufacturers[makerIndex];
    const std::size_t modelIndex = FindOrInsert(maker.models, file.model.Model);
    ModelNode& model = maker.models[modelIndex];
    // The stem is the first file's driver name unless a later file of the model is the current
    // driver. With files x then y (current), it ends as y.
    if (model.files.empty() || IsCurrent(file, currentDriverFile)) model.stem = file.model.DriverFile;
    model.files.push_back(i);
  }
  return tree;
}

TreeNodeRef FirstSelection(const DriverTree& tree, const std::vector<DriverFileInfo>& files,
                           const std::string& currentDriverFile) {
  if (tree.manufacturers.empty()) return {};
  TreeNodeRef current;
  TreeNodeRef makersSmart;
  for (const DriverFileInfo& file : files) {
    // A later file overrides an earlier match, so the last current file and the last Smart file of
    // kMakerName win.
    if (IsCurrent(file, currentDriverFile)) current = Locate(tree, file);
    if (file.model.Manufacturer == kMakerName && file.type == UPS_MODE_SMART) makersSmart = Locate(tree, file);
  }
  // The order is the current driver's model, then kMakerName's Smart model, then kMakerName's
  // manufacturer with no model chosen (-1), then the first manufacturer.
  if (current.manufacturer >= 0) return current;
  if (makersSmart.manufacturer >= 0) return makersSmart;
  for (std::size_t m = 0; m < tree.manufacturers.size(); ++m) {
    if (tree.manufacturers[m].text == kMakerName) return {static_cast<int>(m), -1};
  }
  return {0, -1};
}

}  // namespace gw::setup

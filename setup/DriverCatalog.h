// The driver files of "../Drivers" (seen from the server folder) as the main dialog lists them:
// each file's identity from its [UPS] section, and the tree of manufacturers, their models and
// the four detail lines of each file. Manufacturers and models are ordered by byte value (letter
// case counts); files of one manufacturer and model share one model node. Which node the dialog
// selects first follows FirstSelection below.
//
// A file is read only when it is a regular file of bounded size (SettingsLines.h); a file that
// cannot be read, or lacks [UPS], is listed with empty texts and the type Smart. Pure functions
// of the file system: any thread.
#pragma once

#include "common/UpsRecords.h"

#include <string>
#include <vector>

namespace gw::setup {

// The driver files' folder, "../Drivers" in whatever letter case it exists.
std::string DriversFolder();

// `text` (kNoDriverFilesText or kNoDriverSavedText) translated with the client's language file,
// then the folder the driver files were looked for in, as an absolute path.
std::string NoDriverFilesMessage(const char* text, const std::string& folder);

// The names of the files in `folder` whose names end in ".drv" in any letter case and that are
// regular files (or links to them), in byte order of their names.
std::vector<std::string> DriverFileNames(const std::string& folder);

struct DriverFileInfo {
  std::string fileName;  // as found in the folder
  CUpsModel model;       // Manufacturer, Model, DriverFile (the [UPS] Driver key), Version, Date
  int type = 0;          // UPS_MODE_SMART .. UPS_MODE_NCNC (server/model/UpsSection.h)
};

// The identities of every driver file of `folder`, in the order of DriverFileNames.
std::vector<DriverFileInfo> ReadDriverFolder(const std::string& folder);

// The type as the tree shows it: "Smart", or "Contact Closure" followed directly by "(NONO)",
// "(NONC)", "(NCNO)" or "(NCNC)"; the words translated with the driver language file.
std::string UpsTypeText(int type);

// The detail lines of one file: "File = <driver stem>", "Date = ...", "Version = ...",
// "UPS Type = ..."; the labels translated with the driver language file.
std::vector<std::string> DriverDetailLines(const DriverFileInfo& file);

struct ModelNode {
  std::string text;               // the Model
  std::vector<std::size_t> files;  // indexes into the file list, in its order
  // The driver the node loads: the stem of its first file, or of a later one of its files when
  // that one is the current [Driver] DriverFile (a node never loads another driver than the
  // one Server.ini names when it holds that one).
  std::string stem;
};

struct ManufacturerNode {
  std::string text;
  std::vector<ModelNode> models;
};

struct DriverTree {
  std::vector<ManufacturerNode> manufacturers;
};

// The tree of `files`; `currentDriverFile` is Server.ini's [Driver] DriverFile.
DriverTree BuildDriverTree(const std::vector<DriverFileInfo>& files, const std::string& currentDriverFile);

// The node to select first: the model of the last file whose Driver equals the current
// DriverFile exactly (an empty DriverFile names none); else the model of the last smart-type file of the maker "Velmora"; else
// the "Velmora" node; else the first manufacturer; none for an empty tree. (Selecting a
// manufacturer goes on to its first model.)
struct TreeNodeRef {
  int manufacturer = -1;  // -1: none
  int model = -1;         // -1: the manufacturer node itself
};
inline constexpr const char* kMakerName = "Velmora";
TreeNodeRef FirstSelection(const DriverTree& tree, const std::vector<DriverFileInfo>& files,
                           const std::string& currentDriverFile);

}  // namespace gw::setup

// [UPS] Manufacturer, Model, Driver, Version, Date (strings keep what they held when a key is
// missing) and the type (0 first; the code of a known Type value). 1 when the section was found.
int ReadDrvUpsSection(const std::string& path, std::string& manufacturer, std::string& model, std::string& driver,
                      std::string& version, std::string& date, int& type);

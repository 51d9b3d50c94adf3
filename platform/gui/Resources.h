// A program's resources: the resource scripts (*.gwr) and the files they name, compiled into the
// program with Qt's resource system under ":/gw/<program>/" (CMake: gw_add_resources). Each
// program loads its own set once at start-up with LoadProgramResources; dialogs, menus,
// accelerators, strings, bitmaps, icons and help panels are then found by id.
// Loading and the program set: GUI thread, before other threads start. Lookups of templates,
// strings and images (BitmapImage) may come from any thread once loaded; Bitmap and Icon
// (pixmaps) only from the GUI thread.
#pragma once

#include "platform/gui/ResourceScript.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace gw {

class ResourceSet {
 public:
  ResourceSet() = default;
  ResourceSet(const ResourceSet&) = delete;
  ResourceSet& operator=(const ResourceSet&) = delete;

  // Reads every *.gwr file under `root` (a Qt resource folder such as ":/gw/gwserver") in name
  // order. Null with the first error ("<file>:<line>: <what>") when a script is malformed or a
  // file it names is missing.
  static std::unique_ptr<ResourceSet> Load(const QString& root, std::string* error);
  // A set made from an already parsed script (its files, if any, under `root`).
  static std::unique_ptr<ResourceSet> FromScript(ResourceScript script, const QString& root = {});

  const QString& Root() const { return m_root; }
  const ResourceScript& Script() const { return m_script; }

  const DialogTemplate* Dialog(int id) const;
  const MenuTemplate* Menu(int id) const;
  const AcceleratorTable* Accelerators(int id) const;

  // The string table entry, cut to at most maxBytes - 1 bytes (whole UTF-8 characters);
  // nullopt when the id is not in the table.
  std::optional<std::string> String(int id, size_t maxBytes = 256) const;

  // Null images when the id is not declared.
  QImage BitmapImage(int id) const;
  QPixmap Bitmap(int id) const;
  QIcon Icon(int id) const;

  // The full path of a help panel's HTML file, or nullopt.
  std::optional<QString> HelpPanelPath(int id) const;
  bool HasHelp() const { return !m_script.help.empty(); }

 private:
  QString m_root;
  ResourceScript m_script;
  mutable std::mutex m_imageMutex;
  mutable std::map<int, QImage> m_images;
};

// The program's own resources. LoadProgramResources reads ":/gw/<program>"; until a set is
// loaded ProgramResources() is an empty set.
bool LoadProgramResources(const std::string& program, std::string* error);
void SetProgramResources(std::unique_ptr<ResourceSet> resources);
const ResourceSet& ProgramResources();

}  // namespace gw

/*
 * Loads a program's resource scripts from one folder, checks that the files they name exist, and
 * serves dialogs, menus, accelerator tables, strings, images, icons and help paths by id. Load
 * parses every *.gwr file in name order into a single ResourceScript, so ids must be unique across
 * all the files. A process-wide set, empty at first, is what ProgramResources returns;
 * SetProgramResources and LoadProgramResources replace it. Bitmap images are cached per id behind
 * a mutex.
 */
#include "platform/gui/Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gw {
namespace {

std::unique_ptr<ResourceSet>& ProgramSet() {
  // Never null, so ProgramResources can always dereference it. Replacing it destroys the previous
  // set, and references taken from ProgramResources before that must not be used afterwards.
  static std::unique_ptr<ResourceSet> set = std::make_unique<ResourceSet>();
  return set;
}

// Stops at the first missing file; error may be null when the caller wants only the result.
bool FilesExist(const QString& root, const std::map<int, std::string>& table, const char* kind, std::string* error) {
  for (const auto& [id, path] : table) {
    if (!QFileInfo::exists(root + "/" + QString::fromStdString(path))) {
      if (error) *error = std::string(kind) + " " + std::to_string(id) + ": missing file '" + path + "'";
      return false;
    }
  }
  return true;
}

// Cuts `text` to at most `maxBytes` bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::unique_ptr<ResourceSet> ResourceSet::Load(const QString& root, std::string* error) {
  auto set = std::make_unique<ResourceSet>();
  set->m_root = root;
  const QDir dir(root);
  if (!dir.exists()) {
    if (error) *error = "no resources at " + root.toStdString();
    return nullptr;
  }
  // Sorted by name, so the files are parsed and any error is reported in a fixed order.
  const QStringList scripts = dir.entryList({"*.gwr"}, QDir::Files, QDir::Name);
  for (const QString& name : scripts) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
      if (error) *error = "cannot read " + file.fileName().toStdString();
      return nullptr;
    }
    const QByteArray text = file.readAll();
    std::string what;
    // Every file parses into the same m_script; one failure discards the whole set.
    if (!ParseResourceScript(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                             name.toStdString(), set->m_script, what)) {
      if (error) *error = what;
      return nullptr;
    }
  }
  // Runs after all scripts have parsed; the first missing file sets the error.
  if (!FilesExist(root, set->m_script.bitmaps, "bitmap", error) ||
      !FilesExist(root, set->m_script.icons, "icon", error) ||
      !FilesExist(root, set->m_script.help, "help panel", error)) {
    return nullptr;
  }
  return set;
}

std::unique_ptr<ResourceSet> ResourceSet::FromScript(ResourceScript script, const QString& root) {
  auto set = std::make_unique<ResourceSet>();
  set->m_root = root;
  set->m_script = std::move(script);
  return set;
}

const DialogTemplate* ResourceSet::Dialog(int id) const {
  const auto it = m_script.dialogs.find(id);
  return it == m_script.dialogs.end() ? nullptr : &it->second;
}

const MenuTemplate* ResourceSet::Menu(int id) const {
  const auto it = m_script.menus.find(id);
  return it == m_script.menus.end() ? nullptr : &it->second;
}

const AcceleratorTable* ResourceSet::Accelerators(int id) const {
  const auto it = m_script.accelerators.find(id);
  return it == m_script.accelerators.end() ? nullptr : &it->second;
}

std::optional<std::string> ResourceSet::String(int id, size_t maxBytes) const {
  const auto it = m_script.strings.find(id);
  if (it == m_script.strings.end()) return std::nullopt;
  // maxBytes counts a terminating byte: String(id, 10) yields at most 9 bytes, and 0 yields "".
  return CutUtf8(it->second, maxBytes > 0 ? maxBytes - 1 : 0);
}

QImage ResourceSet::BitmapImage(int id) const {
  // The lock lets several threads call this at once. A missing or unreadable file is cached as a
  // null image, so it is not read again.
  std::lock_guard lock(m_imageMutex);
  const auto cached = m_images.find(id);
  if (cached != m_images.end()) return cached->second;
  const auto it = m_script.bitmaps.find(id);
  if (it == m_script.bitmaps.end()) return {};
  QImage image(m_root + "/" + QString::fromStdString(it->second));
  m_images.emplace(id, image);
  return image;
}

// Each call builds a new pixmap from the cached image.
QPixmap ResourceSet::Bitmap(int id) const { return QPixmap::fromImage(BitmapImage(id)); }

QIcon ResourceSet::Icon(int id) const {
  const auto it = m_script.icons.find(id);
  if (it == m_script.icons.end()) return {};
  // Icons are not cached; each call reads the file again.
  return QIcon(m_root + "/" + QString::fromStdString(it->second));
}

std::optional<QString> ResourceSet::HelpPanelPath(int id) const {
  const auto it = m_script.help.find(id);
  if (it == m_script.help.end()) return std::nullopt;
  return m_root + "/" + QString::fromStdString(it->second);
}

bool LoadProgramResources(const std::string& program, std::string* error) {
  // The ":/" prefix names Qt's resource system, so the scripts come from resources built into the
  // program. On failure the current set stays in place.
  auto set = ResourceSet::Load(":/gw/" + QString::fromStdString(program), error);
  if (!set) return false;
  SetProgramResources(std::move(set));
  return true;
}

void SetProgramResources(std::unique_ptr<ResourceSet> resources) {
  // Null restores an empty set.
  ProgramSet() = resources ? std::move(resources) : std::make_unique<ResourceSet>();
}

const ResourceSet& ProgramResources() { return *ProgramSet(); }

}  // namespace gw

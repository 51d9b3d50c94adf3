/*
 * Describes the installable components in one constant table, indexed by the Component value, and
 * derives from it the lookups, the user's selection and the disk-space figures. The selection
 * keeps one flag per choosable component and treats Document as always on. SpaceRequired adds to a
 * base amount the size of each component the selection reports as selected. FreeSpace measures the
 * target's file system, and SpaceProblem compares the two figures, formatting both with
 * GroupThousands.
 */
#include "install/Components.h"

#include <sys/statvfs.h>

#include <cctype>
#include <filesystem>

namespace gw::install {
namespace {

// Rows must stay in the enum's order, because InfoOf indexes this array by the Component value.
constexpr std::array<ComponentInfo, 5> kComponents = {{
    {Component::Client, "Client", 702, 113, 702, "Client/gward", "Gridwarden Client"},
    {Component::Server, "Server", 703, 114, 703, "Server/gwserver", "Gridwarden Server"},
    {Component::Shutdown, "Shutdown", 704, 115, 704, "Shutdown/shutdown", "Gridwarden Shutdown Client"},
    {Component::Drivers, "Drivers", 705, 116, 705, "Server/svconfig", "Gridwarden Driver Files"},
    {Component::Document, "Document", 0, 0, 0, "", ""},
}};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

}  // namespace

const std::array<ComponentInfo, 5>& ComponentTable() { return kComponents; }

const ComponentInfo& InfoOf(Component component) { return kComponents[static_cast<std::size_t>(component)]; }

std::optional<Component> ComponentOfDirectory(std::string_view directory) {
  for (const auto& info : kComponents) {
    // The first row in table order whose folder begins the directory wins, compared letter by
    // letter without regard to case.
    if (StartsWithIgnoringCase(directory, info.folder)) return info.component;
  }
  return std::nullopt;
}

bool ComponentSelection::Selected(Component component) const {
  // Document has no flag in m_on, whose four entries cover Client .. Drivers, so it is answered
  // here, and Set ignores it.
  if (component == Component::Document) return true;
  return m_on[static_cast<std::size_t>(component)];
}

void ComponentSelection::Set(Component component, bool selected) {
  if (component == Component::Document) return;
  m_on[static_cast<std::size_t>(component)] = selected;
}

bool ComponentSelection::AnySelected() const {
  for (bool on : m_on)
    if (on) return true;
  return false;
}

std::uint64_t SpaceRequired(const ComponentSelection& selection, const ComponentSizes& sizes) {
  std::uint64_t total = kBaseSpaceRequired;
  for (const auto& info : kComponents) {
    // Document always counts, so its size is in every total: base 300000 plus Client 5,000 and
    // Document 1,000 gives 306,000 with only Client chosen.
    if (selection.Selected(info.component)) total += sizes[static_cast<std::size_t>(info.component)];
  }
  return total;
}

std::string GroupThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit when the number of digits from there to the end is a multiple
    // of three. For 4029836 (seven digits) that is before indices 1 and 4.
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string FormatBytes(std::uint64_t value) { return GroupThousands(value) + " bytes"; }

std::optional<std::string> SpaceProblem(const std::string& target, std::uint64_t required,
                                        std::optional<std::uint64_t> free) {
  // A requirement equal to the free space still fits.
  if (!free || required <= *free) return std::nullopt;
  return "The components you have chosen need " + FormatBytes(required) + ", but only " + FormatBytes(*free) +
         " are free where " + target + " is. Choose fewer components, or another directory, or make room first.";
}

std::optional<std::uint64_t> FreeSpace(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // An empty path stands for the current folder.
  fs::path where = fs::absolute(path.empty() ? fs::path(".") : fs::path(path), error);
  if (error) return std::nullopt;
  // Climbs to the nearest existing ancestor; when only the root is left and even that does not
  // exist, there is nothing to measure.
  while (!fs::exists(where, error)) {
    if (!where.has_relative_path()) return std::nullopt;
    where = where.parent_path();
  }
  struct statvfs info {};
  if (::statvfs(where.c_str(), &info) != 0) return std::nullopt;
  // f_bavail counts the blocks available to unprivileged users, each f_frsize bytes long.
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace gw::install

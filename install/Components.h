// The parts an installation is made of, the user's choice of them, and the space figures the
// component dialog shows. Pure values and functions without windows; any thread.
//
// Four components can be chosen (client, server, shutdown client, driver files); the
// documentation always comes along. Each has its folder below the installation directory,
// spelled as the installed system spells it ("Client", "Server", ...); an installation profile
// names the folder in any letter case.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw::install {

enum class Component { Client, Server, Shutdown, Drivers, Document };
inline constexpr int kChoosableComponents = 4;  // Client .. Drivers; Document is always on

struct ComponentInfo {
  Component component;
  const char* folder;         // the installed folder's spelling: "Client"
  int checkBoxId;             // its check box in the component dialog (0: none)
  int sizeFieldId;            // where the dialog shows its size (0: none)
  int descriptionId;          // its description in the string table (0: none)
  const char* iconProgram;    // the program whose icon stands for it, below the source folder
  const char* title;          // its check box's text without the mnemonic ("" for Document)
};

// In the order above; Document last.
const std::array<ComponentInfo, 5>& ComponentTable();
const ComponentInfo& InfoOf(Component component);

// The component whose folder name the profile's directory begins with, letter case ignored
// ("client", "CLIENT\help"); nullopt for any other directory.
std::optional<Component> ComponentOfDirectory(std::string_view directory);

// The user's choice. Every choosable component starts selected; Document is always selected.
class ComponentSelection {
 public:
  bool Selected(Component component) const;
  void Set(Component component, bool selected);
  void Flip(Component component) { Set(component, !Selected(component)); }
  void SelectAll() { m_on.fill(true); }
  bool AnySelected() const;

 private:
  std::array<bool, kChoosableComponents> m_on{true, true, true, true};
};

// Bytes each component takes on the disk, by component (Client .. Document).
using ComponentSizes = std::array<std::uint64_t, kChoosableComponents + 1>;

// What the installation needs beside the components' files: the settings files, the profile
// and the desktop objects written at the end.
inline constexpr std::uint64_t kBaseSpaceRequired = 300000;

// kBaseSpaceRequired plus the sizes of the selected components, the documentation, which every
// installation copies, included.
std::uint64_t SpaceRequired(const ComponentSelection& selection, const ComponentSizes& sizes);

// "4,029,836": decimal digits with "," between thousands.
std::string GroupThousands(std::uint64_t value);
// "4,029,836 bytes"
std::string FormatBytes(std::uint64_t value);

// Why the chosen components do not fit in the free space measured for `target`; nullopt when
// they fit or the free space is unknown.
std::optional<std::string> SpaceProblem(const std::string& target, std::uint64_t required,
                                        std::optional<std::uint64_t> free);

// The bytes an unprivileged user may still write on the file system that holds `path`, or
// would hold it: a path that does not exist yet is measured at its nearest existing folder.
// nullopt when not even that can be measured.
std::optional<std::uint64_t> FreeSpace(const std::string& path);

}  // namespace gw::install

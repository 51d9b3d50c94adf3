// The texts the setup program shows, in English; each passes through TranslateText where it is
// shown (the component named beside it). Header only.
#pragma once

namespace gw::setup {

// The caption of the program's boxes (client language file).
inline constexpr const char* kSetupTitle = "Gridwarden Server Setup";

// The second copy's box (client language file, in the language Server.ini names): the two
// sentences, a blank line between them.
inline constexpr const char* kSecondCopyText = "Another copy of the Gridwarden Server Setup is already running on this machine.";
inline constexpr const char* kOneCopyText = "You can only run one copy of the Gridwarden Server Setup at a time.";

// Help (client language file).
inline constexpr const char* kHelpTitle = "Gridwarden";
inline constexpr const char* kHelpNotAvailableText = "Help is not available";

// What OK refuses (client language file).
inline constexpr const char* kEmptyPortText = "Please choose or type the serial port of the UPS.";
inline constexpr const char* kListeningPortText = "The network port must be a number from 1 to 65535.";
inline constexpr const char* kSystemIdText = "The System ID must be a number from 0 to 999.";
inline constexpr const char* kNotPlainDriverText =
    "The driver file of this model does not name its driver by a plain file name, so it cannot be used.";
inline constexpr const char* kEmptyModemPortText = "Please choose or type the serial port of the modem.";

// No driver file in the drivers' folder (client language file): at the start, and at OK, which
// then saves the server settings alone; the folder follows each.
inline constexpr const char* kNoDriverFilesText =
    "No UPS driver files were found, so no UPS can be chosen. They were looked for in this folder:";
inline constexpr const char* kNoDriverSavedText =
    "The server settings were saved, but no UPS driver settings: no UPS driver files were found in this "
    "folder:";

// The start's warning when the server folder cannot be written (client language file); the
// folder and the system's reason follow it.
inline constexpr const char* kReadOnlyFolderText =
    "The Gridwarden Server Setup cannot save any change in the server folder, which this user may not "
    "write. Start it as the owner of the installation (root for an installation for every user) to "
    "change the settings.";

}  // namespace gw::setup

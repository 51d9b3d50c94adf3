// Bringing the driver configuration up to date from the shipped driver file at server start.
//
// The server never works from the driver file ("../Drivers/<stem>.drv") itself but from its own
// copy, the driver configuration ("<stem>/<stem>.DRC"), which carries the site's changes. At
// start the driver file is copied over the configuration when the configuration (or its [UPS]
// section) cannot be read, or when the driver file's Version compares greater, byte by byte,
// than the configuration's; when it does compare greater, the driver's data logs are set aside
// (".dat" becomes ".odt"), since they were written under the older driver's variables.
//
// Paths are relative to the server's working directory; an existing file or folder whose name
// differs only in letter case is used as it is. Runs on the server's start thread before any
// table is read.
#pragma once

#include <string>

// "../Drivers/<stem>.drv" and "<stem>/<stem>.DRC".
std::string DriverFilePath(const std::string& stem);
std::string DriverConfigurationPath(const std::string& stem);

// Whether `stem` can name a driver: a plain file name, not empty, without "/" or "\", not "."
// or "..", and without control characters. Any other stem would lead the copy outside the
// server's folders.
bool IsPlainDriverName(const std::string& stem);

// Byte-by-byte comparison of two Version texts: the first differing byte decides (taken
// unsigned), and a text that is the beginning of the other is the lower. Negative, 0 or
// positive like strcmp. "2.10" is lower than "2.9".
int CompareVersionTexts(const std::string& a, const std::string& b);

// What RefreshDriverConfiguration did.
struct CDriverRefresh {
  bool copied = false;       // the driver file now is the driver configuration
  bool logsRetired = false;  // the data logs were set aside (the driver's Version is greater)
  // A configuration beyond the size the server reads: why it was not read (SettingsFileSizeRefusal)
  // and where it was kept ("<configuration>.too-large"; "" when it stayed in place, uncopied).
  std::string refusal;
  std::string keptAside;
};

// Creates the folder "<stem>" when missing, then compares the identities and copies the driver
// file over the configuration as described above. The copy replaces the configuration
// atomically: a crash leaves the old or the new file whole. A configuration too large to be
// read is renamed aside first, never overwritten (when it cannot be, nothing is copied). A failed copy is not reported
// (`copied` stays false) and the server goes on with the configuration that exists; the data
// logs are set aside only after a successful copy. Does nothing for a stem that is not plain.
CDriverRefresh RefreshDriverConfiguration(const std::string& stem);

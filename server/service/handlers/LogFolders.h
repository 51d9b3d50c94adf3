// Where the server's log files lie, by log kind, as the log-file requests see them:
//   0 data logs              <driver>/Data     "*.dat"
//   1 event logs             <driver>/Event    "*.evt"
//   2 network-alert logs     ../NETCHIME       "*.evt"
// The folders are relative to the server's working directory; paths reported to clients keep
// that relative form ("Q1UPS/Data/20240101.dat"). Folders and file names are found in any
// letter case, as the log writers create them. A plain value: the server object fills it once
// its driver is known.
#pragma once

#include <string>
#include <string_view>

struct LogFolders {
  static constexpr int kKinds = 3;

  std::string workingDirectory;  // "" for the current directory
  std::string data;
  std::string event;
  std::string networkAlert;

  // The folders of the driver `driverFile` (its name without extension) below `workingDirectory`.
  static LogFolders ForDriver(const std::string& workingDirectory, const std::string& driverFile);

  // The relative folder of `kind`, or "" for a kind other than 0, 1 and 2.
  std::string Folder(int kind) const;
  // The extension the files of `kind` carry (".dat" or ".evt"), "" for another kind.
  static std::string_view Extension(int kind);
  // The existing folder (or file) that `relative` names below the working directory, found in
  // any letter case.
  std::string Resolve(const std::string& relative) const;
};

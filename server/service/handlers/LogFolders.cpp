/*
 * Builds a driver's relative log folders and maps a log kind (0 data, 1 event, 2 network alert) to
 * its folder and extension. Resolve passes a relative name and the working directory to
 * gw::ResolvePath.
 */
#include "LogFolders.h"

#include "platform/Paths.h"

LogFolders LogFolders::ForDriver(const std::string& workingDirectory, const std::string& driverFile) {
  LogFolders folders;
  folders.workingDirectory = workingDirectory;
  folders.data = driverFile + "/Data";
  folders.event = driverFile + "/Event";
  // Unlike the two folders above, this one is the same for every driver.
  folders.networkAlert = "../NETCHIME";
  return folders;
}

std::string LogFolders::Folder(int kind) const {
  switch (kind) {
    case 0:
      return data;
    case 1:
      return event;
    case 2:
      return networkAlert;
    default:
      return {};
  }
}

std::string_view LogFolders::Extension(int kind) {
  switch (kind) {
    case 0:
      return ".dat";
    case 1:
    case 2:
      return ".evt";
    default:
      return {};
  }
}

std::string LogFolders::Resolve(const std::string& relative) const { return gw::ResolvePath(relative, workingDirectory); }

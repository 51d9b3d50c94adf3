// How a save puts the new contents in place of an existing file, decided from what is known of
// the file, its folder and the user. Replacing (a new file renamed over the old) keeps the old
// file whole until the new one is complete, but the new file is the saver's: only where the
// user could replace the file as its owner would (owner and group kept, the rename allowed) is
// it replaced. Elsewhere a file the user may write is written where it stands, so its owner,
// group, permissions and inode stay; so is a file with more than one name (hard links), whose
// other names would otherwise keep the old text; a file the user may not write is refused.
// Pure functions.
#pragma once

#include <sys/types.h>

namespace gw::viewer {

struct SaveFacts {
  bool fileExists = false;
  bool fileWritable = false;    // the user may open the file for writing
  bool folderWritable = false;  // the user may make entries in the file's folder
  uid_t user = 0;               // the saving user (effective)
  uid_t fileOwner = 0;
  bool userInFileGroup = false;  // the user may give a new file the file's group
  nlink_t links = 1;             // the file's names (hard links)
};

enum class SaveWay {
  Replace,  // a new file renamed over the old (or made, where there was none)
  InPlace,  // the file itself rewritten
  Refuse,   // the user may not write the file
};

SaveWay ChooseSaveWay(const SaveFacts& facts);

}  // namespace gw::viewer

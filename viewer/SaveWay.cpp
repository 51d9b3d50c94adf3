#include "viewer/SaveWay.h"

namespace gw::viewer {

SaveWay ChooseSaveWay(const SaveFacts& facts) {
  if (!facts.fileExists) return SaveWay::Replace;
  if (!facts.fileWritable) return SaveWay::Refuse;
  if (facts.links > 1) return SaveWay::InPlace;  // every name of the file takes the new text
  if (!facts.folderWritable) return SaveWay::InPlace;
  if (facts.user == 0) return SaveWay::Replace;  // root renames anywhere and gives the owner back
  // A new file would be the user's: another owner, or a group the user may not give it, would be
  // lost. (The same holds in a sticky folder such as /tmp, whose rename over another's file is
  // refused besides.)
  const bool keepsOwnerAndGroup = facts.user == facts.fileOwner && facts.userInFileGroup;
  return keepsOwnerAndGroup ? SaveWay::Replace : SaveWay::InPlace;
}

}  // namespace gw::viewer

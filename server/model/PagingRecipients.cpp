/*
 * Reads and rewrites the paging recipients in the server settings file. Reading loads the lines
 * once and takes either the [Recipients] list or one recipient's section through CIniSection.
 * Writing and deleting first check the name with IsAcceptableRecipientName, then pass a line-copy
 * callback to RewriteSettingsFile. The callback walks the old lines with three states: copying,
 * inside [Recipients], and skipping the recipient's own section, and it builds the new lines. A
 * write drops the old section and appends a fresh one at the end; a delete drops the section and
 * renumbers the list.
 */
#include "server/model/PagingRecipients.h"

#include <functional>
#include <vector>

#include "platform/Paths.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ServerSettings.h"
#include "server/model/SettingsRewrite.h"

namespace {

constexpr const char* kListHeader = "[Recipients]";

struct Recipient {
  std::string name, kind, number, service;
};

// "name,kind,number,service": the service keeps any further commas.
Recipient SplitRequest(const std::string& request) {
  Recipient r;
  std::string* fields[] = {&r.name, &r.kind, &r.number};
  std::size_t start = 0;
  for (std::string* field : fields) {
    const std::size_t comma = request.find(',', start);
    // A missing comma ends the split early: "Ann,1,555" gives number "555" and an empty service.
    if (comma == std::string::npos) {
      field->assign(request, start);
      return r;
    }
    field->assign(request, start, comma - start);
    start = comma + 1;
  }
  r.service.assign(request, start);
  return r;
}

bool BeginsSection(const std::string& line) { return !line.empty() && line[0] == '['; }

// The value of a line that holds "=", or false.
bool EntryValue(const std::string& line, std::string& value) {
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  value.assign(line, equals + 1);
  return true;
}

// Copy writes lines unchanged, List is inside [Recipients], and Skip drops the recipient's old
// section up to the next line starting with "[".
enum class State { Copy, List, Skip };

int RewriteRecipients(const std::string& name,
                      const std::function<bool(const std::vector<std::string>&,
                                                std::vector<std::string>&)>& change) {
  if (!IsAcceptableRecipientName(name)) return 0;
  return RewriteSettingsFile(SERVER_SETTINGS_FILE, change);
}

}  // namespace


bool IsAcceptableRecipientValue(const std::string& value) {
  return value.size() <= kMostRecipientFieldLength && value.find('[') == std::string::npos && !HoldsLineBreak(value);
}

std::string ReadRecipients(const std::string& name) {
  std::vector<std::string> lines;
  if (!ReadIniLines(gw::ResolvePath(SERVER_SETTINGS_FILE), lines)) return "0";
  CIniSection section;
  if (name.empty()) {
    section.Load(lines, "Recipients");
    std::string list;
    for (const CIniEntry& entry : section.Entries()) {
      // Commas go only between values, found by comparing each entry's address with the first
      // entry's.
      if (&entry != &section.Entries().front()) list += ',';
      list += entry.Value;
    }
    return list;
  }
  if (!section.Load(lines, name)) return "0";
  const auto field = [&](const char* key) {
    const std::string* value = section.Value(key);
    return value ? *value : std::string();
  };
  return name + "," + field("PageType") + "," + field("PageNumber") + "," + field("PageService");
}

int WriteRecipients(const std::string& request) {
  if (request.find(',') == std::string::npos) return DeleteRecipient(request);
  const Recipient r = SplitRequest(request);
  for (const std::string* value : {&r.kind, &r.number, &r.service}) {
    if (!IsAcceptableRecipientValue(*value)) return 0;
  }
  // Only here: a longer name written before can still be deleted.
  if (r.kind.size() > 1 || r.name.size() > kMostRecipientFieldLength) return 0;

  // Lines are compared with the whole header exactly, so "[Ann] ; remark" is not taken as Ann's
  // section and is copied unchanged.
  const std::string sectionHeader = "[" + r.name + "]";
  return RewriteRecipients(r.name, [&](const std::vector<std::string>& oldLines,
                                       std::vector<std::string>& out) {
    State state = State::Copy;
    bool sawList = false;
    int entries = 0;
    bool listed = false;
    // The new entry goes last in the list; the empty line that closes the list is written
    // only when the list does not end at an empty line of its own, so that adding and
    // deleting recipients never piles up empty lines.
    const auto endList = [&](bool atEmptyLine) {
      if (!listed) {
        out.push_back("Name" + std::to_string(entries) + "=" + r.name);
        if (!atEmptyLine) out.emplace_back();
        listed = true;  // a second list section must not list it again
      }
    };
    for (const std::string& line : oldLines) {
      if (state == State::List) {
        if (BeginsSection(line) || line.empty()) {
          endList(line.empty());
          state = State::Copy;  // the line is examined again below
        } else {
          out.push_back(line);
          std::string value;
          if (EntryValue(line, value)) {
            // Every entry line counts, so the new name gets the next number: after Name0 and Name1
            // it is written as Name2. A name already in the list is not added again.
            ++entries;
            if (value == r.name) listed = true;
          }
          continue;
        }
      } else if (state == State::Skip) {
        if (!BeginsSection(line)) continue;
        state = State::Copy;
      }
      // Copy state.
      if (IsWholeHeaderLine(line, kListHeader)) {
        out.push_back(line);
        sawList = true;
        state = State::List;
      } else if (line == sectionHeader) {
        state = State::Skip;
      } else {
        out.push_back(line);
      }
    }
    // If the list runs to the end of the file, it is closed here and followed by an empty line.
    if (state == State::List) endList(false);
    // Without a [Recipients] section, a new one holding only this name is appended before the
    // recipient's section.
    if (!sawList) {
      out.push_back(kListHeader);
      out.push_back("Name0=" + r.name);
      out.emplace_back();
    }
    // The recipient's section always goes last, since any earlier copy of it was skipped above.
    out.push_back(sectionHeader);
    out.push_back("PageType=" + r.kind);
    out.push_back("PageNumber=" + r.number);
    out.push_back("PageService=" + r.service);
    out.emplace_back();
    return true;
  });
}

int DeleteRecipient(const std::string& name) {
  const std::string sectionHeader = "[" + name + "]";
  return RewriteRecipients(name, [&](const std::vector<std::string>& oldLines,
                                     std::vector<std::string>& out) {
    State state = State::Copy;
    // Only kept entries advance the counter, so the remaining names are renumbered from 0 in
    // order. Deleting Bob from Name0=Ann, Name1=Bob, Name2=Cy gives Name0=Ann, Name1=Cy.
    int written = 0;
    for (const std::string& line : oldLines) {
      if (state == State::List) {
        if (BeginsSection(line)) {
          state = State::Copy;  // examined again below
        } else {
          std::string value;
          // List lines without "=" (blank lines, remarks) are kept. Unlike in WriteRecipients, an
          // empty line does not end the list here; only a line starting with "[" does.
          if (!EntryValue(line, value)) {
            out.push_back(line);
          } else if (value != name) {
            out.push_back("Name" + std::to_string(written++) + "=" + value);
          }
          continue;
        }
      } else if (state == State::Skip) {
        if (!BeginsSection(line)) continue;
        state = State::Copy;
      }
      if (IsWholeHeaderLine(line, kListHeader)) {
        out.push_back(line);
        state = State::List;
      } else if (line == sectionHeader) {
        state = State::Skip;
      } else {
        out.push_back(line);
      }
    }
    return true;
  });
}

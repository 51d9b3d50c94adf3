/*
 * Decides, across processes that each start once, whether a refused start's reason is said.
 * Refused keeps the last line and a count in a file and rewrites the whole file on each call.
 * Started deletes the file, so the next refusal is said at once. The path helpers place the file
 * in the working folder or in the service manager's runtime folder.
 */
#include "StartRefusals.h"
#include "server/app/core/SystemService.h"

#include <cstdlib>

#include "ServerStrings.h"

#include "platform/TextFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

// An empty clock falls back to the system clock, so m_clock can always be called.
CStartRefusals::CStartRefusals(std::string path, Clock clock, std::chrono::seconds every)
    : m_path(std::move(path)),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      m_every(every) {}

std::optional<std::string> CStartRefusals::Refused(const std::string& line) {
  const long long now = std::chrono::duration_cast<std::chrono::seconds>(m_clock().time_since_epoch()).count();
  // "<second it was last said> <refusals unsaid since>\n<the line>"
  long long said = 0, unsaid = 0;
  std::string last;
  bool known = false;
  {
    std::ifstream in(m_path, std::ios::binary);
    std::string head;
    // A missing file, a file of fewer than two lines, or a head that does not parse leaves known
    // false, and the line is then said.
    if (in && std::getline(in, head) && std::getline(in, last)) {
      std::istringstream numbers(head);
      known = static_cast<bool>(numbers >> said >> unsaid);
    }
  }
  std::optional<std::string> say;
  // Line breaks become spaces so the line fits the file's second line; comparison uses this form.
  std::string key = line;
  for (char& c : key) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // Example with every set to 600: the line is said at 1000, and a refusal at 1300 makes unsaid 1.
  // At 1600 it is said again with "1 more time(s)". A clock that went back also says it.
  if (!known || last != key || now < said || now - said >= m_every.count()) {
    say = line;
    if (known && last == key && unsaid > 0) {
      say = line + " (The same start was refused " + std::to_string(unsaid) + " more time(s) since this was last said.)";
    }
    said = now;
    unsaid = 0;
  } else {
    ++unsaid;
  }
  const std::string text = std::to_string(said) + " " + std::to_string(unsaid) + "\n" + key + "\n";
  // Not written: every refusal is said.
  if (!gw::ReplaceFileAtomically(m_path, text, 0644)) return line;
  return say;
}

void CStartRefusals::Started() {
  std::error_code error;
  std::filesystem::remove(m_path, error);
}

std::string StartRefusalsPath() {
  const std::string name = std::string(kSingleInstanceName) + ".refused";
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  // Without a current folder the bare name is used, relative to the process.
  return error ? name : (folder / name).string();
}

std::string RuntimeStartRefusalsPath() {
  const std::string folder = ManagerRuntimeFolder();
  return folder.empty() ? std::string() : folder + "/" + kSingleInstanceName + ".refused";
}

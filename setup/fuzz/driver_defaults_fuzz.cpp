// libFuzzer target of the driver configuration's Default writer. Input: the configuration's
// content, then any number of values as name and value, all separated by NUL bytes (a value
// "\x01" stands for one not given). Checked: without the section, or without a value written,
// the text is the same; nothing before the [Variables] header changes; and a second write of
// the same values pairs the same blocks and leaves the text as the first left it (each paired
// block already holds its one Default line).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "setup/DriverConfigWriter.h"

namespace {

std::string NextPart(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  const std::string part(rest.substr(0, end));
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "driver_defaults_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string content = NextPart(rest);
  std::vector<gw::setup::DefaultValue> values;
  while (!rest.empty() && values.size() < 64) {
    gw::setup::DefaultValue value;
    value.name = NextPart(rest);
    std::string text = NextPart(rest);
    // The grid never gives a value holding a line break.
    if (text != "\x01" && text.find_first_of("\r\n") == std::string::npos) value.value = std::move(text);
    values.push_back(std::move(value));
  }

  const gw::setup::DefaultsApplied first = gw::setup::ApplyDefaultValues(content, values);
  if (!first.sectionFound || first.written == 0) {
    Check(first.content == content, "the text changed although nothing was written");
    return 0;
  }
  // The lines up to and including the header stand as they were.
  const std::size_t at = first.content.find("[Variables]");
  Check(at != std::string::npos, "the header is gone");
  Check(content.compare(0, at, first.content, 0, at) == 0, "the lines before the section changed");

  const gw::setup::DefaultsApplied second = gw::setup::ApplyDefaultValues(first.content, values);
  Check(second.sectionFound, "the section is gone after the write");
  Check(second.written == first.written, "a second write paired other values");
  Check(second.content == first.content, "a second write changed the text again");
  return 0;
}

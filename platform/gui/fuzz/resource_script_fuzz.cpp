// Feeds arbitrary text to the resource-script parser: it must answer true or false with an
// error, never crash, hang or read out of bounds.
#include "platform/gui/ResourceScript.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gw::ResourceScript script;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!gw::ParseResourceScript(text, "fuzz.gwr", script, error) && error.empty()) __builtin_trap();
  gw::StyleSet styles;
  gw::ParseStyles(text, "entryfield", styles, error);
  return 0;
}

// The client's command line: "/SYSTEM=<name>" or "-SYSTEM=<name>" (the server system to use),
// "/PORT=<n>" (its TCP port) and "/DEMO" (the local shared-memory link even when TCP works).
// Only words beginning with "/" or "-" count; keys compare whole, without regard to letter
// case; a later word overrides an earlier one; anything else is ignored. Lives on the stack of
// the program's start; the argument vector must outlive it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CCommandLine {
 public:
  CCommandLine(int argc, const char* const* argv) : m_argc(argc), m_argv(argv) {}

  // Reads every argument after the program's path.
  void Parse();

  bool IsDemo() const { return m_bDemo; }
  bool HasPort() const { return m_bPort; }
  bool HasSystem() const { return m_bSystem; }
  // The value of the last SYSTEM= and PORT= words.
  const std::string& SystemName() const { return m_strSystem; }
  const std::string& PortText() const { return m_strPort; }

 private:
  int m_argc;
  const char* const* m_argv;
  bool m_bDemo = false;
  bool m_bPort = false;
  bool m_bSystem = false;
  std::string m_strSystem;
  std::string m_strPort;
};

// The port of a PORT= text: the decimal value of its leading digits, 0 when there are none.
// A number too large for a port stays too large (held at the 32-bit limit), so that it is
// refused as a port rather than wrapped into another one.
std::int32_t PortFromText(std::string_view text);

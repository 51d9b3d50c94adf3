// One UPS variable as the client and the setup program keep it: the client fills it from the
// server's replies, the setup program from a driver's [Variables] section. Plain record: whoever
// owns one says which thread may touch it.
#pragma once

#include <cstdint>
#include <string>

namespace gw {

// One UPS variable as the client (and the setup program) keeps it.
class CVariable {
 public:
  virtual ~CVariable() = default;

  std::int32_t Maximum = 100;       // scale maximum (setup program)
  std::int32_t Minimum = 0;         // scale minimum (setup program)
  std::int32_t ZoneState = 0;       // 0 normal; 1 and 2 are lamps of two colours
  std::int32_t Decimals = 0;        // digits after the point for a fixed-point value
  std::int32_t Type = 0;            // VALUE_TYPE_*
  std::string Units;                // for an enumerated variable its value names, "a,b", value 0 first
  std::string DisplayText;          // the current value as shown
  std::int32_t DisplayPosition = -1;  // 1-based row among the listed variables, -1 = not listed
  std::string ValueText;            // the current value as received (as formatted for type 1)
  std::string Received;             // the value field as the server sent it (client)
  // False while the server reports the reading as one the UPS does not give (the value "NA"):
  // both texts then say "NA", and a meter has no value to show.
  bool Available = true;
  std::string DisplayMask;          // flag characters; a first "0" keeps the variable unlisted
  std::int32_t CommandType = 4;     // how the server reads the variable (setup program)
  std::string Name;                 // the English name
  std::string TranslatedName;       // the name through the driver's language file
};

}  // namespace gw

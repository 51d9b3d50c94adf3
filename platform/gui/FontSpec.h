// Font texts as the resources and the profile write them ("8.Helvetica", "10.Courier.Bold":
// point size, face name, then any of .Bold .Italic .Underscore .Strikeout .Outline), their Qt
// fonts, and dialog units: a horizontal dialog unit is a quarter of the average width of the
// font's letters (the alphabet measured in both cases), a vertical one an eighth of its character
// height. GUI thread for QFont metrics.
#pragma once

#include <QFont>

#include <string>
#include <string_view>

namespace gw {

struct FontSpec {
  int points = 0;
  std::string face;
  bool bold = false;
  bool italic = false;
  bool underscore = false;
  bool strikeout = false;
  bool outline = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// False for a text without a positive point size and a face name, or with an unknown attribute.
bool ParseFontSpec(std::string_view text, FontSpec& spec);
// "%d.%s" of size and face, then the attributes in the order listed above.
std::string FontSpecText(const FontSpec& spec);

// The Qt font for a spec; the classic face names (Helvetica, Courier, Times and the system faces)
// map to the Liberation faces of the same metrics, then to the matching generic families.
QFont FontFromSpec(const FontSpec& spec);
// The spec of a Qt font (its point size rounded, its family as the face).
FontSpec SpecFromFont(const QFont& font);

struct DialogUnits {
  int charWidth = 0;   // average letter width in pixels
  int charHeight = 0;  // character height in pixels
  int X(int units) const { return units * charWidth / 4; }
  int Y(int units) const { return units * charHeight / 8; }
};

DialogUnits DialogUnitsOf(const QFont& font);

}  // namespace gw

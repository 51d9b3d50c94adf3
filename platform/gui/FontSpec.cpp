#include "platform/gui/FontSpec.h"

#include <QFontMetrics>
#include <QStringList>

#include <cctype>
#include <charconv>
#include <vector>

namespace gw {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool SetAttribute(std::string_view word, FontSpec& spec) {
  if (EqualsNoCase(word, "Bold")) spec.bold = true;
  else if (EqualsNoCase(word, "Italic")) spec.italic = true;
  else if (EqualsNoCase(word, "Underscore")) spec.underscore = true;
  else if (EqualsNoCase(word, "Strikeout")) spec.strikeout = true;
  else if (EqualsNoCase(word, "Outline")) spec.outline = true;
  else return false;
  return true;
}

}  // namespace

bool ParseFontSpec(std::string_view text, FontSpec& spec) {
  FontSpec result;
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view size = text.substr(0, dot);
  auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), result.points);
  if (ec != std::errc() || end != size.data() + size.size() || result.points <= 0 || result.points > 500) {
    return false;
  }
  // The face runs up to the first part that is an attribute; every part after it must be one.
  std::vector<std::string_view> parts;
  for (std::string_view rest = text.substr(dot + 1);;) {
    const size_t next = rest.find('.');
    parts.push_back(rest.substr(0, next));
    if (next == std::string_view::npos) break;
    rest = rest.substr(next + 1);
  }
  size_t first = 1;
  FontSpec probe;
  while (first < parts.size() && !SetAttribute(parts[first], probe)) ++first;
  for (size_t i = 0; i < first; ++i) {
    if (i) result.face += '.';
    result.face += parts[i];
  }
  if (result.face.empty()) return false;
  for (size_t i = first; i < parts.size(); ++i) {
    if (!SetAttribute(parts[i], result)) return false;
  }
  spec = result;
  return true;
}

std::string FontSpecText(const FontSpec& spec) {
  std::string text = std::to_string(spec.points) + "." + spec.face;
  if (spec.bold) text += ".Bold";
  if (spec.italic) text += ".Italic";
  if (spec.underscore) text += ".Underscore";
  if (spec.strikeout) text += ".Strikeout";
  if (spec.outline) text += ".Outline";
  return text;
}

QFont FontFromSpec(const FontSpec& spec) {
  QFont font(QString::fromStdString(spec.face));
  // The classic faces become the installed faces cut to their metrics (Liberation), so a text
  // takes the width the templates were laid out for; the generic family is the fallback.
  const std::string& face = spec.face;
  const char* metricFace = nullptr;
  if (EqualsNoCase(face, "Helvetica") || EqualsNoCase(face, "Helv") || EqualsNoCase(face, "System Proportional") ||
      EqualsNoCase(face, "WarpSans")) {
    metricFace = "Liberation Sans";
    font.setStyleHint(QFont::SansSerif);
  } else if (EqualsNoCase(face, "Courier") || EqualsNoCase(face, "System Monospaced") ||
             EqualsNoCase(face, "System VIO")) {
    metricFace = "Liberation Mono";
    font.setStyleHint(QFont::TypeWriter);
  } else if (EqualsNoCase(face, "Times New Roman") || EqualsNoCase(face, "Tms Rmn") || EqualsNoCase(face, "Times")) {
    metricFace = "Liberation Serif";
    font.setStyleHint(QFont::Serif);
  }
  if (metricFace) font.setFamilies(QStringList{QString::fromLatin1(metricFace), QString::fromStdString(face)});
  font.setPointSize(spec.points);
  font.setBold(spec.bold);
  font.setItalic(spec.italic);
  font.setUnderline(spec.underscore);
  font.setStrikeOut(spec.strikeout);
  return font;
}

FontSpec SpecFromFont(const QFont& font) {
  FontSpec spec;
  spec.points = font.pointSizeF() > 0 ? static_cast<int>(font.pointSizeF() + 0.5) : 0;
  // A classic face stands behind the metric face it was given (FontFromSpec): keep its name.
  const QStringList families = font.families();
  spec.face = (families.size() == 2 && families[0].startsWith(QLatin1String("Liberation ")) ? families[1] : font.family())
                  .toStdString();
  spec.bold = font.bold();
  spec.italic = font.italic();
  spec.underscore = font.underline();
  spec.strikeout = font.strikeOut();
  return spec;
}

DialogUnits DialogUnitsOf(const QFont& font) {
  // The average width of the letters as mixed-case text measures them: the font's own average
  // character width is narrower than the labels the templates were laid out for.
  static const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const QFontMetrics metrics(font);
  DialogUnits units;
  units.charWidth = std::max(1, (metrics.horizontalAdvance(kAlphabet) / 26 + 1) / 2);
  units.charHeight = std::max(1, metrics.height());
  return units;
}

}  // namespace gw

// A document the client can print. A print job calls PrintPage on its own thread with a
// presentation space on the page and the page rectangle, then PrintDone whatever the outcome.
#pragma once

#include "platform/gui/Geometry.h"

#include <string>

namespace gw {
class PresentationSpace;
}

class CPrintable {
 public:
  virtual ~CPrintable() = default;
  virtual void PrintPage(gw::PresentationSpace& ps, const gw::Rect& page) { (void)ps, (void)page; }
  virtual void PrintDone() {}
  virtual void GetPrintComment(std::string& comment) { comment = "Gridwarden"; }
  virtual void GetDocumentName(std::string& name) { name = "Gridwarden"; }
};

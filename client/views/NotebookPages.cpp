// The notebook pages of the client program. Until the page classes are part of the client the
// factory makes none, and the notebook stays empty.
#include "NotebookPage.h"

namespace gw {
namespace {

class NoPages : public NotebookPageFactory {
 public:
  std::unique_ptr<CNotebookPage> MakePage(PageKind, QWidget*) override { return nullptr; }
};

}  // namespace

std::unique_ptr<NotebookPageFactory> MakeNotebookPageFactory() { return std::make_unique<NoPages>(); }

}  // namespace gw

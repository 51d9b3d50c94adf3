// The notebook pages of the client program: the monitoring pages on the process's view host.
#include "client/views/ClientViewHost.h"
#include "client/views/MonitorPageFactory.h"
#include "client/views/NotebookPage.h"

namespace gw {

std::unique_ptr<NotebookPageFactory> MakeNotebookPageFactory() {
  return std::make_unique<MonitorPageFactory>(ClientViews());
}

}  // namespace gw

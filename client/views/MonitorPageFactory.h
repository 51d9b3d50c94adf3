// Makes the notebook's pages for the main dialog: the summary layouts, the picture page, and
// the Variables, Events and Alarms pages, all on one host. The host must outlive every page
// made. User-interface thread only.
#pragma once

#include "client/views/NotebookPage.h"

namespace gw {

class ViewHost;

class MonitorPageFactory : public NotebookPageFactory {
 public:
  explicit MonitorPageFactory(ViewHost& host) : m_host(host) {}
  // Null when the page's window could not be made.
  std::unique_ptr<CNotebookPage> MakePage(PageKind kind, QWidget* notebook) override;

 private:
  ViewHost& m_host;
};

}  // namespace gw

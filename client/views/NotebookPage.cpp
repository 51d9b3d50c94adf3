/*
 * Default handlers of CNotebookPage: a page that overrides nothing ignores parser updates, reports
 * no changed rows and translates its window through the application.
 */
#include "NotebookPage.h"

#include "client/framework/Application.h"

namespace gw {

bool CNotebookPage::UpdateVariable(std::int32_t, int) { return false; }
void CNotebookPage::UpdateEvent(std::int32_t) {}
void CNotebookPage::InsertAlarm(int) {}
void CNotebookPage::ClearAlarms() {}
void CNotebookPage::UpdatePicture() {}
void CNotebookPage::TranslateTexts() { CApplicationBase::TranslateDialog(PageWindow()); }

}  // namespace gw

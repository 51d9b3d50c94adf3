/*
 * Default behaviour of a printable: it prints, snapshots and reports nothing, and gives
 * "Gridwarden" as both the document name and the print comment.
 */
#include "client/framework/Printable.h"

void CPrintable::PrintPage(gw::PresentationSpace&, const gw::Rect&) {}

void CPrintable::PrintDone() {}

void CPrintable::GetPrintComment(std::string& comment) { comment = "Gridwarden"; }

void CPrintable::GetDocumentName(std::string& name) { name = "Gridwarden"; }

void CPrintable::TakePrintSnapshot() {}

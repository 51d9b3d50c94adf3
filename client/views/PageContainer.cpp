/*
 * Sets up the columns of a notebook page's list: each call writes the data attributes of one
 * column's cells, then CentreTitle gives its title the shared title attributes. In every pair of
 * calls the flags passed with 0 are the ones the header's rules take away (the left and bottom
 * placing, the separator) and those passed with 1 are the ones they put in place.
 */
#include "client/views/PageContainer.h"

#include "client/framework/Container.h"
#include "platform/gui/Container.h"

namespace gw {

namespace {

// Both setups end here, so every title is centred both ways and read-only.
void CentreTitle(CContainer& container, int column) {
  container.SetColumnTitleAttributes(column, CFA_LEFT | CFA_BOTTOM, 0);
  container.SetColumnTitleAttributes(column, CFA_CENTER | CFA_VCENTER | CFA_FITITLEREADONLY, 1);
}

}  // namespace

void SetupLampColumn(CContainer& container, int column) {
  container.SetColumnDataAttributes(column, CFA_STRING | CFA_LEFT | CFA_BOTTOM, 0);
  container.SetColumnDataAttributes(column, CFA_BITMAPORICON | CFA_CENTER | CFA_VCENTER | CFA_FIREADONLY, 1);
  CentreTitle(container, column);
}

// Cells are always made read-only; centring is applied only when asked, and the separator is
// touched only for the last column.
void SetupTextColumn(CContainer& container, int column, bool centred, bool last) {
  container.SetColumnDataAttributes(column, CFA_FIREADONLY, 1);
  if (centred) {
    container.SetColumnDataAttributes(column, CFA_LEFT | CFA_BOTTOM, 0);
    container.SetColumnDataAttributes(column, CFA_CENTER | CFA_VCENTER, 1);
  }
  if (last) container.SetColumnDataAttributes(column, CFA_SEPARATOR, 0);
  CentreTitle(container, column);
}

}  // namespace gw

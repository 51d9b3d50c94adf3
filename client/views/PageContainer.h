// The column set-up the notebook pages' lists share: a lamp column (a bitmap centred both
// ways) and read-only text columns, every title read-only and centred, the last column
// without a separator line after it. User-interface thread.
#pragma once

class CContainer;

namespace gw {

void SetupLampColumn(CContainer& container, int column);
// `centred` centres the cells as well as the title; `last` drops the separator line.
void SetupTextColumn(CContainer& container, int column, bool centred, bool last);

}  // namespace gw

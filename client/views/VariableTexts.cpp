#include "client/views/VariableTexts.h"

#include "common/UpsRecords.h"

namespace gw {

std::string VariableValueText(const CVariable& variable) {
  // An enumerated variable's units are its value names and a date has none: the display text
  // already says everything. A reading the UPS has not given ("NA") has no unit to go with.
  if (!variable.Available || variable.Type == VALUE_TYPE_ENUM || variable.Type == VALUE_TYPE_DATE) {
    return variable.DisplayText;
  }
  return variable.DisplayText + " " + variable.Units;
}

int ReadingLampBitmap(std::int32_t state) {
  switch (state) {
    case 1:
      return kRedLampBitmap;
    case 2:
      return kYellowLampBitmap;
    default:
      return kGreyLampBitmap;
  }
}

}  // namespace gw

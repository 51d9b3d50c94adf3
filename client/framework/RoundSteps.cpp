#include "client/framework/RoundSteps.h"

#include <cmath>
#include <initializer_list>

double RoundStepAtLeast(double least) {
  if (!(least > 0.0) || !std::isfinite(least)) return 1.0;
  double power = std::pow(10.0, std::floor(std::log10(least)));
  // log10 may land a hair off at exact powers of ten; one correction each way.
  if (power > least) power /= 10.0;
  for (;;) {
    for (const double factor : {1.0, 2.0, 5.0}) {
      // A relative tolerance keeps 0.3 from becoming 0.5 through its binary rounding.
      if (factor * power >= least * (1.0 - 1e-9)) return factor * power;
    }
    power *= 10.0;
  }
}

int RoundStepDecimals(double step) {
  if (!(step > 0.0) || step >= 1.0 || !std::isfinite(step)) return 0;
  return static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

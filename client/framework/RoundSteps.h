// Round steps for numeric scales: 1, 2 or 5 times a power of ten, so that a reader adds them up
// at a glance. The gauge's marker scale and the chart's value axis label their ticks with them.
// Pure functions; any thread.
#pragma once

// The smallest round step of at least `least` (which must be positive and finite; any other
// value gives 1).
double RoundStepAtLeast(double least);

// The decimals a label needs to tell the multiples of `step` apart: 0 for a step of 1 or more,
// 1 for 0.1 to 0.5, and so on.
int RoundStepDecimals(double step);

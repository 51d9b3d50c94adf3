// The poll rate of the main dialog: a spin button that counts quarter seconds from 2 (0.50
// seconds) to 40 (10.00 seconds), its text, and the milliseconds written as PollInterval.
// Pure functions (PollRateText reads the server's language file): any thread.
#pragma once

#include <cstdint>
#include <string>

namespace gw::setup {

inline constexpr int kPollStepMilliseconds = 250;
inline constexpr int kMinPollSteps = 2;
inline constexpr int kMaxPollSteps = 40;

// Milliseconds / 250, held to 2..40.
int PollStepsFromMilliseconds(std::int32_t milliseconds);
// The steps held to 2..40, times 250.
std::int32_t PollIntervalFromSteps(long steps);
// The period of `steps` (2..40) quarter seconds with two decimals and its unit: "1.00 second",
// "0.50 seconds" in English; in another language with its decimal mark and its rule for the
// singular ("1,00 Sekunden", "1,75 seconde"), the unit translated with the server's language file.
std::string PollRateText(int steps);

}  // namespace gw::setup

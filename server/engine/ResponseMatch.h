// Response matching: whether a UPS answer fits the expected response of the command that was
// sent, and which part of it carries the data.
//
// The expected response is a pattern of literal characters (compared exactly, with case) and
// "[X]" placeholders. Each "[X]" captures the answer's characters up to the first occurrence of
// the single literal character that follows it in the pattern (an "[X]" at the end of the pattern
// takes the rest of the answer); all captures are joined into one text. The answer fits when the
// whole answer and the whole pattern were consumed; then the capture must have the expected
// length (-1: any) and fit the mask character by character (MaskAccepts; a position beyond the
// capture is taken as a blank).
//
// A number mask ("999.9", "99.99", "9999": digits with at most one decimal point) also takes a
// plain decimal number with more decimals than it shows ("25.000" for "999.9", "5.875" for
// "99.99"), as some firmware prints them: when the capture does not fit as it is, the number is
// rounded to the mask's decimals, zero-padded to its integer digits ("025.0", "05.88") and
// checked again (the length included); the capture becomes that text. A number with fewer
// decimals, or more integer digits than the mask has, and anything that is not a plain number
// ("NA", "@@.@", "-5.000"), still fails.
//
// Pure functions: any thread. The poll cycle calls MatchResponse under the server lock because
// its inputs live in the driver tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Returns 1 when `response` fits, 0 when it does not. `response` is replaced by the captured
// data in both cases (empty when the pattern holds no "[X]"); after a 0 it is of no further use.
int MatchResponse(std::string& response, std::string_view expected, std::int32_t length,
                  std::string_view mask);

// Answers that should end in CR, from a unit that ends them in CR LF: where `expected` ends in
// CR, the line feeds at the start of `answer` (the LF of an earlier answer, come late) and one
// line feed after its final CR are dropped. Any other answer is left as it is.
void DropLineFeedsAroundCarriageReturn(std::string& answer, std::string_view expected);

// `capture` laid out as the number mask `mask` lays out a number (see above); false, with
// `capture` unchanged, when the mask is not a number mask or the capture not a number with more
// decimals that it holds.
bool AlignNumberToMask(std::string& capture, std::string_view mask);

// Whether the data character `data` fits the mask character `mask`:
//   "!" a letter or decimal digit, "9" a decimal digit or the "not measured" filler a UPS puts
//   in a number field it cannot measure ("@" or "-"; the variable update shows such a reading as
//   unavailable, so one unmeasured field does not fail the whole answer), "a" a lower-case letter, "A" an
//   upper-case letter, "H" a hexadecimal digit, "0".."8" a decimal digit not above the mask
//   digit, "." and every other mask character anything.
// Classes are plain ASCII: bytes from 128 up belong to none.
bool MaskAccepts(char mask, char data);

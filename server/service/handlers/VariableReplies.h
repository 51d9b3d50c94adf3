// The texts of replies 204, 203 and 221 built from the variables table: the list of all
// variables, one variable's meter ranges, and one variable's threshold record. Each returns the
// reply's text without its code; the detail and threshold texts are also those of notices 203
// and 221.
//
// Read DriverTables: call under the server lock.
#pragma once

#include <string>

// The groups of all variables, index, name, type, display mask, digits, units ("," written as
// "|") and the value pair, joined by ","; empty without variables. Appended to `head` (a reply
// code and its ",", so the reply is built in one string).
std::string BuildVariableList(std::string head = {});

// {index},{ScaleMin},{ScaleMax} and the low and high bound of the ranges of colours 1, 2 and 3
// (a threshold written "%f", or "MIN" / "MAX"). Empty for a colour list of 0, 1 or more than 5
// characters while the variable has thresholds. `index` must be a valid variable index.
std::string BuildVariableDetail(int index);

// {index},{band count}, then band by band its colour and the threshold that ends it, padded
// with empty fields to ten fields after the index. `index` must be a valid variable index.
std::string BuildVariableThresholds(int index);

// A threshold as replies write it: "%f" (90.000000).
std::string ThresholdText(float value);

#pragma once
// Private to textio: the output forms as bytes, and the clock texts of a
// given reading, apart from the targets they are written to.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/host.h"
#include "textio/textio.h"

namespace textio::internal {

// The plain number form: a sign position (blank or "-"), the digits, a blank.
std::string PlainNumber(std::int64_t n);

// What WriteTemplate writes for the values: fails with 5 for a template
// without fields given a value or a number field over 24 positions, with 13
// for a value of the wrong kind for its field.
std::string FormatTemplate(std::string_view tmpl, std::span<const Value> values,
                           const CallSite& site);

// A text field of `width` characters, and a number field of `positions`
// without a point, formatted as in a template and appended.
void AppendField(std::string& to, std::string_view text, int width);
void AppendField(std::string& to, std::int64_t n, int positions);

// The console fit rule: before an item of `length` characters is written to
// the console, a line end when the item does not fit the rest of the row and
// the cursor is not in column 1. Items of 256 characters or more never fit.
void FitOnConsole(std::size_t length);

// The clock texts of one reading.
Text DateTextOf(const host::ClockReading& r);  // mm-dd-yyyy
Text TimeTextOf(const host::ClockReading& r);  // hh:mm:ss, rounded to the second
float ClockSecondsOf(const host::ClockReading& r);

}  // namespace textio::internal

#pragma once
// The number, date and time formats of the whole program, the same on every machine: short
// date "yyyy/MM/dd", long date "yyyy年M月d日", short time "h:mm", long time "h:mm:ss" (24-hour,
// hour without a leading zero), "," between thousands, "." as decimal point, "\" before yen
// amounts. They are functions of our own so that no system locale can change what the log,
// the settings files and the screens read and write.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

// Morning and afternoon marks, for the few texts that show them.
inline constexpr std::string_view kTimeAmString = "午前";
inline constexpr std::string_view kTimePmString = "午後";
inline constexpr char kDateSeparator = '/';
inline constexpr char kTimeSeparator = ':';
inline constexpr char kThousandSeparator = ',';
inline constexpr char kDecimalSeparator = '.';
inline constexpr std::string_view kCurrencyString = "\\";

// Records that the formats are in force (called once when the main window is created); the
// formats never change afterwards.
void FixProcessFormats();
bool ProcessFormatsFixed();

std::string FormatShortDate(platform::Date date);      // "2024/03/09"
std::string FormatLongDate(platform::Date date);       // "2024年3月9日"
std::string FormatShortTime(platform::DateTime time);  // "9:05"
std::string FormatLongTime(platform::DateTime time);   // "9:05:07"
// "午前" before noon, "午後" from noon on.
std::string_view AmPmMark(platform::DateTime time);
// Short date, a blank and the long time; the time is left out at exactly midnight.
std::string DateTimeToStr(platform::DateTime moment);

// A short-date text "yyyy/MM/dd" (four, two and two digits) of an existing date; empty for
// anything else.
std::optional<platform::Date> TryStrToDate(std::string_view text);

// Whole numbers with "," between thousands: "-1,234,567".
std::string FormatThousands(std::int64_t value);
// Yen amounts: "\1,234", negatives "-\1,234"; no decimals.
std::string FormatCurrency(std::int64_t yen);

// A whole decimal 32-bit integer: an optional sign and digits, nothing else; empty otherwise.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// Decimals with "." and up to 15 significant digits, trailing zeros dropped ("0.1", "12.5",
// "3").
std::string FloatToStr(double value);
// A fixed number of decimals with ".", blanks in front up to `width`: what "%<width>.<decimals>f"
// gives in the C locale ("%5.1f" of 3.25 is "  3.2"), whatever locale the process runs under.
std::string FormatFixed(double value, int decimals, int width = 0);
// A decimal text with "." ("12.5", "-3", "1e3"); empty unless the whole text is a number.
std::optional<double> TryStrToFloat(std::string_view text);

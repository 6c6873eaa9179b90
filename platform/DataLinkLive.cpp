/*
 * Filters the bytes of a live file down to the records known at a given time. The text is cut into
 * records, a first pass collects post times from the RA records, and a second pass works out a
 * time per record and keeps it when that time has come. Two passes are needed because a result may
 * stand before the RA record that holds its post time. Unreadable fields travel as -1 and end as
 * no time, which keeps the record.
 */
#include "platform/DataLinkLive.h"

#include <map>
#include <vector>

namespace platform {
namespace {

// The digits at 1-based `first` .. `first + count - 1` as a number; -1 when any is missing or
// is no digit.
int Digits(std::string_view record, std::size_t first, std::size_t count) {
  // Digits(record, 12, 4) reads indexes 11 to 14, so it needs a record of at least 15 bytes.
  if (record.size() < first - 1 + count) return -1;
  int value = 0;
  for (std::size_t i = first - 1; i < first - 1 + count; ++i) {
    if (record[i] < '0' || record[i] > '9') return -1;
    value = value * 10 + (record[i] - '0');
  }
  return value;
}

// A -1 from Digits lies outside all four ranges, so callers need no separate test for these
// fields.
bool ValidTime(int month, int day, int hour, int minute) {
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 && minute >= 0 &&
         minute <= 59;
}

// The race date's year (12-15) with a month and day of an announcement: an announcement in
// December of a race in January belongs to the year before.
std::optional<DateTime> AnnouncedAt(std::string_view record, std::size_t at) {
  const int year = Digits(record, 12, 4), raceMonth = Digits(record, 16, 2);
  const int month = Digits(record, at, 2), day = Digits(record, at + 2, 2);
  const int hour = Digits(record, at + 4, 2), minute = Digits(record, at + 6, 2);
  if (year < 0 || raceMonth < 0 || !ValidTime(month, day, hour, minute)) return std::nullopt;
  // Announcement month 12 with race month 1: 12 > 7, so the year before. From race month 6 on the
  // sum is at least 12 and the year stays.
  const int y = month > raceMonth + 6 ? year - 1 : year;
  return MakeDateTime(y, static_cast<unsigned>(month), static_cast<unsigned>(day), hour, minute);
}

std::optional<DateTime> OnRaceDayAt(std::string_view record, int hhmm) {
  const int year = Digits(record, 12, 4), month = Digits(record, 16, 2), day = Digits(record, 18, 2);
  if (year < 0 || hhmm < 0 || !ValidTime(month, day, hhmm / 100, hhmm % 100)) return std::nullopt;
  return MakeDateTime(year, static_cast<unsigned>(month), static_cast<unsigned>(day), hhmm / 100, hhmm % 100);
}

std::optional<DateTime> CreatedOn(std::string_view record) {
  const int year = Digits(record, 4, 4), month = Digits(record, 8, 2), day = Digits(record, 10, 2);
  if (year < 0 || !ValidTime(month, day, 0, 0)) return std::nullopt;
  return MakeDateTime(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

// Race date, course, meeting, day and race number: the race a record belongs to.
std::string RaceKeyOf(std::string_view record) {
  // Keys in the map come from RA records of at least 877 bytes, so the empty key of a short record
  // finds no race.
  return record.size() >= 27 ? std::string(record.substr(11, 16)) : std::string();
}

// Needs a record of at least three bytes: kind[1] and record[2] are read unchecked.
std::optional<DateTime> Announced(std::string_view record, const std::map<std::string, int>& postTimes) {
  const std::string_view kind = record.substr(0, 2);
  if (kind == "WE") return AnnouncedAt(record, 26);
  if ((kind[0] == 'O' && ((kind[1] >= '1' && kind[1] <= '6') || kind[1] == 'A')) || kind == "WH" || kind == "AV" ||
      kind == "JC" || kind == "TC" || kind == "CC") {
    return AnnouncedAt(record, 28);
  }
  if (kind == "DM" || kind == "TM") return OnRaceDayAt(record, Digits(record, 28, 4));
  // Tested before the results below, or entries would be held back until the post time.
  const bool entries = (kind == "RA" || kind == "SE") && (record[2] == '1' || record[2] == '2');
  if (entries) return CreatedOn(record);
  if (kind == "RA" || kind == "SE" || kind == "HR") {
    const auto post = postTimes.find(RaceKeyOf(record));
    if (post != postTimes.end()) return OnRaceDayAt(record, post->second);
  }
  return std::nullopt;
}

}  // namespace

std::string LiveRecordsAnnouncedBy(std::string_view bytes, DateTime now) {
  std::vector<std::string_view> records;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start);
    end = end == std::string_view::npos ? bytes.size() : end + 2;
    records.push_back(bytes.substr(start, end - start));
    start = end;
  }
  std::map<std::string, int> postTimes;
  for (std::string_view r : records) {
    // emplace keeps the first readable post time when a race has several RA records.
    if (r.substr(0, 2) == "RA" && Digits(r, 874, 4) >= 0) postTimes.emplace(RaceKeyOf(r), Digits(r, 874, 4));
  }
  std::string served;
  served.reserve(bytes.size());
  for (std::string_view r : records) {
    const auto at = r.size() >= 3 ? Announced(r, postTimes) : std::nullopt;
    if (!at || *at <= now) served += r;
  }
  return served;
}

}  // namespace platform

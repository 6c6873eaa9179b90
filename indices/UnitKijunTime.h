#pragma once
// Standard times (KijunTime.txt) and reference times (HyojunTime.txt) from stored final
// results, and the two survey exports of the same window: the pace survey and the Ban'ei
// condition times. The computations take the race database and the period; the windows only
// gather the conditions and show the outcome.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Database.h"

// One line of db/Course.txt: course code (text, "83" is Ban'ei), track code and distance.
struct TKijunCourseLine {
  std::string Course;
  int Track = 0;
  int Kyori = 0;
};

// The first eight characters of a course line; a track or distance that is no number counts 0.
TKijunCourseLine ParseKijunCourseLine(std::string_view line);

// The course, area and track choice of the condition group "共通条件".
struct TKijunTimeJoken {
  std::string CourseName;  // empty: no course chosen
  int AreaIndex = 0;       // 0 blank, 1 中央, 2 地方
  int TrackIndex = -1;     // -1 any, 0 芝, 1 ダート, 2 障害
};

// Whether a course line passes the course (before the area), area and track choice.
bool IsTargetCourse(const TKijunTimeJoken& joken, std::string_view course, int track);

// How many of n day averages (fastest first) make the standard time: all up to 5, else half of
// them rounded half up.
int KijunDayCount(int n);

// The MSSs text of 1.1 times the mean of the fastest KijunDayCount days; the averages must be
// in ascending order and not empty.
std::string KijunTimeOfAverages(const std::vector<double>& ascending);

// The time (characters 9-12) of the last line of the previous file with the same course line,
// "0000" when none matches.
std::string GetOldKijunTime(const std::vector<std::string>& oldLines, std::string_view course, int track, int kyori);

// The key of a line of the two files: course code, track code, distance "%.4d".
std::string KijunLineKey(const TKijunCourseLine& line);

// The day averages (tenths of a second) of the first five finishers on the course line, under
// the standard-time conditions, fastest first.
std::vector<double> QueryKijunDayAverages(platform::Database& db, platform::Date from, platform::Date to,
                                          const TKijunCourseLine& line);

// One average per day and class, fastest first.
struct THyojunAverage {
  int Joken = 0;
  double Average = 0;
};
std::vector<THyojunAverage> QueryHyojunAverages(platform::Database& db, platform::Date from, platform::Date to,
                                                const TKijunCourseLine& line);

// The new standard-time lines: one per course line that is not Ban'ei, in file order. `step`
// is called before each course line with its 1-based number (progress and messages); a course
// line whose computation throws gets no line and is passed to `fail` with the exception.
template <class Step, class Fail>
std::vector<std::string> MakeKijunTimeLines(platform::Database& db, platform::Date from, platform::Date to,
                                            const TKijunTimeJoken& joken, const std::vector<std::string>& courseLines,
                                            const std::vector<std::string>& oldLines, Step&& step, Fail&& fail);
// The new reference-time lines: one per course line whose code reads below 11.
template <class Step, class Fail>
std::vector<std::string> MakeHyojunTimeLines(platform::Database& db, platform::Date from, platform::Date to,
                                             const TKijunTimeJoken& joken, const std::vector<std::string>& courseLines,
                                             Step&& step, Fail&& fail);

// The lines of a Shift-JIS CR LF text file, UTF-8; a missing file gives no lines (a first run
// has no previous standard times). False when the file exists but cannot be read; a line that
// does not convert throws platform::ConversionError.
bool ReadSjisLinesIfAny(const std::filesystem::path& file, std::vector<std::string>& lines);
// Writes the lines as Shift-JIS with CR LF, whole (temporary file and rename), making the
// folder when it is missing. False with the reason in *error on failure.
bool WriteSjisLines(const std::filesystem::path& file, const std::vector<std::string>& lines, std::string* error);

// The pace survey: the header and one line per first-to-third finisher of the lowest winners'
// class on good dirt.
extern const char kPaceChosaHeader[];
std::vector<std::string> MakePaceChosaLines(platform::Database& db, platform::Date from, platform::Date to);

// The Ban'ei condition times: the header and one line per group of the first ten Shift-JIS
// bytes of the condition name, ordered by the mean time.
extern const char kBaneiJokenTimeHeader[];
std::vector<std::string> MakeBaneiJokenTimeLines(platform::Database& db, platform::Date from, platform::Date to);

// ---- templates -------------------------------------------------------------------------------

std::string MakeKijunTimeLine(platform::Database& db, platform::Date from, platform::Date to,
                              const TKijunTimeJoken& joken, const TKijunCourseLine& line,
                              const std::vector<std::string>& oldLines);
std::string MakeHyojunTimeLine(platform::Database& db, platform::Date from, platform::Date to,
                               const TKijunTimeJoken& joken, const TKijunCourseLine& line);
int CourseCodeNumber(std::string_view course);

template <class Step, class Fail>
std::vector<std::string> MakeKijunTimeLines(platform::Database& db, platform::Date from, platform::Date to,
                                            const TKijunTimeJoken& joken, const std::vector<std::string>& courseLines,
                                            const std::vector<std::string>& oldLines, Step&& step, Fail&& fail) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < courseLines.size(); ++i) {
    step(static_cast<int>(i + 1));
    const TKijunCourseLine line = ParseKijunCourseLine(courseLines[i]);
    if (line.Course == "83") continue;
    try {
      lines.push_back(MakeKijunTimeLine(db, from, to, joken, line, oldLines));
    } catch (const std::exception& e) {
      fail(line.Course, e);
    }
  }
  return lines;
}

template <class Step, class Fail>
std::vector<std::string> MakeHyojunTimeLines(platform::Database& db, platform::Date from, platform::Date to,
                                             const TKijunTimeJoken& joken, const std::vector<std::string>& courseLines,
                                             Step&& step, Fail&& fail) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < courseLines.size(); ++i) {
    step(static_cast<int>(i + 1));
    const TKijunCourseLine line = ParseKijunCourseLine(courseLines[i]);
    if (CourseCodeNumber(line.Course) >= 11) continue;
    try {
      lines.push_back(MakeHyojunTimeLine(db, from, to, joken, line));
    } catch (const std::exception& e) {
      fail(line.Course, e);
    }
  }
  return lines;
}

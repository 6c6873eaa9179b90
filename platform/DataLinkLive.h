#pragma once
// When a live (速報) record of a data link becomes known, so that a live open at a given time
// answers only what had been announced by then: a racing day can then be run under a moving
// clock, odds before the post and results after it.
//
// Positions are 1-based bytes of the record. The race date stands at 12-19 of every live
// record with a race key.
//   O1..O6, OA, WH, AV, JC, TC, CC   own announcement time MMDDhhmm at 28-35
//   WE                               own announcement time MMDDhhmm at 26-33
//   DM, TM                           the mining's hour and minute hhmm at 28-31
//   RA, SE of data kind 1 or 2       the entries: from the creation date (4-11) on
//   RA, SE of other kinds, HR        the results: from the post time of the race (RA 874-877,
//                                    the race's RA in the same file) on
// A record that carries none of these (another kind, a short or unreadable field) is served
// whenever asked.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace platform {

// The records (each with its CR LF) of a live file's bytes announced at `now` or before, in
// file order.
std::string LiveRecordsAnnouncedBy(std::string_view bytes, DateTime now);

}  // namespace platform

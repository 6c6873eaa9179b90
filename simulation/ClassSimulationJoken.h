#pragma once
// One complete set of simulation conditions (`TSimulationJoken`): the race conditions, the three
// finishing slots and the money and result settings, as one value. It carries the conditions
// between the simulation screen, the run and a condition file (.sim) and interprets nothing:
// what a value means is up to the screen control it comes from and the run that reads it.
//
// A .sim file is an ini file with the one section "SimulationJoken", one key per field, in the
// order of the record. Other sections and keys of the file are ignored on reading and kept on
// writing.

#include <filesystem>
#include <span>

#include "core/ClassConfigSimulation.h"
#include "core/SettingsCatalogue.h"

// Status codes of the condition files.
inline constexpr int kSimJokenOk = 0;
inline constexpr int kSimJokenNoFile = -902;
inline constexpr int kSimJokenFailure = -999;

// The conditions, one field per key of the file; each field starts at its reading default (the
// value a file without that key gives), which is not what `TSimulationJoken::Clear` gives.
struct _SimJokenRec {
#define FENLOW_DECLARE_SIM_JOKEN(type, name, def) type name = def;
  FENLOW_SIM_JOKEN_KEYS(FENLOW_DECLARE_SIM_JOKEN)
#undef FENLOW_DECLARE_SIM_JOKEN
};

class TSimulationJoken {
 public:
  // A cleared object.
  TSimulationJoken();
  // Empties `CurrentSimulationJoken` when it names this object, so that a screen freeing its
  // own object never takes away the one another screen put there since.
  ~TSimulationJoken();
  TSimulationJoken(const TSimulationJoken&) = delete;
  TSimulationJoken& operator=(const TSimulationJoken&) = delete;

  // Every text empty, every number 0, every flag false, except the sex flags of the three
  // slots, which become true.
  void Clear();

  // 0 read; -902 no such file (nothing changed); -999 when the file cannot be read or a value
  // stops the reading (a money or result index outside 0 .. 255, bytes that are not
  // Shift-JIS): the keys before it keep what was read, the others what they held. A missing
  // key, or a missing section, gives the key's reading default; the race class is trimmed of
  // blanks, the full-width blank included. Shows nothing, logs nothing.
  int LoadFromFile(const std::filesystem::path& file);
  // 0 written (to a temporary file renamed over the old one, on disk before the answer);
  // -999 when the file cannot be read back or written. A key already in the file is replaced
  // where it stands, a new one goes to the end of the section. A text that the Shift-JIS file
  // cannot hold is left out and the answer is -999, the other keys being written.
  int SaveToFile(const std::filesystem::path& file) const;

  // The keys of the file in order, each bound to its field.
  static std::span<const SettingKey<_SimJokenRec>> SettingKeys();

  _SimJokenRec Joken;
};

// The condition object of the screen that created one last; empty when there is none.
extern TSimulationJoken* CurrentSimulationJoken;

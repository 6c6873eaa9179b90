#pragma once
// Japanese names of the synthetic data set: horses, people, farms, races and places. Every
// name comes in the forms the records carry: the Shift-JIS name (double-byte characters), its
// half-width katakana reading (single-byte kana) and a Latin form.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tools/GeneratorRandom.h"

namespace gen {

struct NameForms {
  std::string name;   // Shift-JIS, double-byte
  std::string kana;   // Shift-JIS, half-width katakana
  std::string latin;  // ASCII
};

struct PersonName {
  std::string full;   // Shift-JIS: family name, full-width blank, given name
  std::string brief;  // Shift-JIS: family and given name without the blank, at most 8 bytes
  std::string kana;   // Shift-JIS half-width katakana
  std::string latin;
};

class Names {
 public:
  Names();

  // A horse name of 2 to 9 katakana, different from every name this object gave before.
  NameForms Horse(Random& random);
  // A horse name of exactly nine katakana (the longest a horse may carry).
  NameForms LongestHorse(Random& random);
  PersonName Person(Random& random);
  // A farm: the name with its legal form ("（有）..."), without it, the reading and the Latin
  // form.
  struct Farm {
    std::string withForm, name, kana, latin;
  };
  Farm Breeder(Random& random);
  // An owner's name without its legal form.
  std::string Owner(Random& random);
  // A place of birth (産地名): a Hokkaido town, or a country mark for an imported horse.
  std::string HomeTown(Random& random);
  std::string ImportCountry(Random& random);
  std::string Prefecture(Random& random);
  // A race title: central, local or Ban'ei style.
  std::string CentralRaceName(Random& random, bool graded);
  std::string LocalRaceName(Random& random);
  std::string BaneiRaceName(Random& random);
  // The local condition name of a class (競走条件名称), e.g. "Ｃ２　七組".
  std::string LocalCondition(Random& random);
  // A long text about a sire line, of about `bytes` bytes.
  std::string LineDescription(std::string_view founder, int generations, std::size_t bytes);

  // Converts a UTF-8 literal of this generator to Shift-JIS.
  static std::string Sjis(std::string_view utf8);

 private:
  struct Syllable {
    std::string full, half, latin;
    int characters;
  };
  struct Reading {
    std::string name, kana, latin;
  };

  NameForms MakeHorse(Random& random, int minCharacters, int maxCharacters);
  const Reading& PickReading(Random& random, const std::vector<Reading>& readings) { return random.Pick(readings); }

  std::vector<Syllable> syllables_;
  std::vector<Reading> families_, givens_;
  std::vector<std::string> towns_, countries_, prefectures_, owners_;
  std::vector<std::string> centralPlaces_, centralSuffixes_, gradedSuffixes_, localPlaces_, localSuffixes_,
      baneiPlaces_;
  std::vector<std::string> classes_, groups_;
  std::unordered_set<std::string> usedHorseNames_;
};

}  // namespace gen

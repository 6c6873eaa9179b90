/*
 * Makes up the names and phrases of the generated world from fixed word tables. The constructor
 * converts the UTF-8 tables to Shift_JIS once, and the other methods draw from the converted lists
 * with the caller's Random and join the pieces. Horse names are built syllable by syllable and
 * recorded in a set held by the Names object, which keeps them unique; farms and owners draw on
 * the same supply. People and race names carry no such check and can repeat.
 */
#include "tools/GeneratorNames.h"

#include <stdexcept>

#include "platform/CodePage.h"
#include "tools/GeneratorRecord.h"

namespace gen {

namespace {

// One sound in three spellings that MakeHorse appends side by side, so the three must stay in
// step. The Latin spelling is in capitals only, which the lowering of letters in MakeHorse depends
// on.
struct SyllableText {
  const char* full;
  const char* half;
  const char* latin;
};

// Katakana with their half-width forms; voiced and small kana make two half-width bytes or two
// full-width characters.
constexpr SyllableText kSyllables[] = {
    {"ア", "ｱ", "A"},      {"イ", "ｲ", "I"},     {"ウ", "ｳ", "U"},     {"エ", "ｴ", "E"},      {"オ", "ｵ", "O"},
    {"カ", "ｶ", "KA"},     {"キ", "ｷ", "KI"},    {"ク", "ｸ", "KU"},    {"ケ", "ｹ", "KE"},     {"コ", "ｺ", "KO"},
    {"サ", "ｻ", "SA"},     {"シ", "ｼ", "SHI"},   {"ス", "ｽ", "SU"},    {"セ", "ｾ", "SE"},     {"ソ", "ｿ", "SO"},
    {"タ", "ﾀ", "TA"},     {"チ", "ﾁ", "CHI"},   {"ツ", "ﾂ", "TSU"},   {"テ", "ﾃ", "TE"},     {"ト", "ﾄ", "TO"},
    {"ナ", "ﾅ", "NA"},     {"ニ", "ﾆ", "NI"},    {"ネ", "ﾈ", "NE"},    {"ノ", "ﾉ", "NO"},     {"ハ", "ﾊ", "HA"},
    {"ヒ", "ﾋ", "HI"},     {"フ", "ﾌ", "FU"},    {"ヘ", "ﾍ", "HE"},    {"ホ", "ﾎ", "HO"},     {"マ", "ﾏ", "MA"},
    {"ミ", "ﾐ", "MI"},     {"ム", "ﾑ", "MU"},    {"メ", "ﾒ", "ME"},    {"モ", "ﾓ", "MO"},     {"ヤ", "ﾔ", "YA"},
    {"ユ", "ﾕ", "YU"},     {"ヨ", "ﾖ", "YO"},    {"ラ", "ﾗ", "RA"},    {"リ", "ﾘ", "RI"},     {"ル", "ﾙ", "RU"},
    {"レ", "ﾚ", "RE"},     {"ロ", "ﾛ", "RO"},    {"ワ", "ﾜ", "WA"},    {"ン", "ﾝ", "N"},      {"ガ", "ｶﾞ", "GA"},
    {"ギ", "ｷﾞ", "GI"},    {"グ", "ｸﾞ", "GU"},   {"ゲ", "ｹﾞ", "GE"},   {"ゴ", "ｺﾞ", "GO"},    {"ザ", "ｻﾞ", "ZA"},
    {"ジ", "ｼﾞ", "JI"},    {"ズ", "ｽﾞ", "ZU"},   {"ゼ", "ｾﾞ", "ZE"},   {"ゾ", "ｿﾞ", "ZO"},    {"ダ", "ﾀﾞ", "DA"},
    {"デ", "ﾃﾞ", "DE"},    {"ド", "ﾄﾞ", "DO"},   {"バ", "ﾊﾞ", "BA"},   {"ビ", "ﾋﾞ", "BI"},    {"ブ", "ﾌﾞ", "BU"},
    {"ベ", "ﾍﾞ", "BE"},    {"ボ", "ﾎﾞ", "BO"},   {"パ", "ﾊﾟ", "PA"},   {"ピ", "ﾋﾟ", "PI"},    {"プ", "ﾌﾟ", "PU"},
    {"ペ", "ﾍﾟ", "PE"},    {"ポ", "ﾎﾟ", "PO"},   {"ヴ", "ｳﾞ", "VU"},   {"ー", "ｰ", ""},       {"シャ", "ｼｬ", "SHA"},
    {"チュ", "ﾁｭ", "CHU"}, {"ティ", "ﾃｨ", "TI"}, {"ファ", "ﾌｧ", "FA"}, {"ジュ", "ｼﾞｭ", "JU"}, {"ショ", "ｼｮ", "SHO"},
};

// A whole word with its half-width reading. Unlike the syllables, the Latin form is already
// capitalised as it will appear.
struct ReadingText {
  const char* name;
  const char* kana;
  const char* latin;
};

// 髙 and 﨑 are extension characters of code page 932.
constexpr ReadingText kFamilies[] = {
    {"佐藤", "ｻﾄｳ", "Sato"},        {"鈴木", "ｽｽﾞｷ", "Suzuki"},    {"高橋", "ﾀｶﾊｼ", "Takahashi"},
    {"髙橋", "ﾀｶﾊｼ", "Takahashi"},  {"田中", "ﾀﾅｶ", "Tanaka"},     {"渡辺", "ﾜﾀﾅﾍﾞ", "Watanabe"},
    {"伊藤", "ｲﾄｳ", "Ito"},         {"山本", "ﾔﾏﾓﾄ", "Yamamoto"},  {"中村", "ﾅｶﾑﾗ", "Nakamura"},
    {"小林", "ｺﾊﾞﾔｼ", "Kobayashi"}, {"加藤", "ｶﾄｳ", "Kato"},       {"吉田", "ﾖｼﾀﾞ", "Yoshida"},
    {"山田", "ﾔﾏﾀﾞ", "Yamada"},     {"佐々木", "ｻｻｷ", "Sasaki"},   {"山口", "ﾔﾏｸﾞﾁ", "Yamaguchi"},
    {"松本", "ﾏﾂﾓﾄ", "Matsumoto"},  {"井上", "ｲﾉｳｴ", "Inoue"},     {"木村", "ｷﾑﾗ", "Kimura"},
    {"林", "ﾊﾔｼ", "Hayashi"},       {"斎藤", "ｻｲﾄｳ", "Saito"},     {"清水", "ｼﾐｽﾞ", "Shimizu"},
    {"山﨑", "ﾔﾏｻﾞｷ", "Yamazaki"},  {"森", "ﾓﾘ", "Mori"},          {"池田", "ｲｹﾀﾞ", "Ikeda"},
    {"橋本", "ﾊｼﾓﾄ", "Hashimoto"},  {"石川", "ｲｼｶﾜ", "Ishikawa"},  {"横山", "ﾖｺﾔﾏ", "Yokoyama"},
    {"岩田", "ｲﾜﾀ", "Iwata"},       {"坂井", "ｻｶｲ", "Sakai"},      {"松山", "ﾏﾂﾔﾏ", "Matsuyama"},
    {"川田", "ｶﾜﾀﾞ", "Kawada"},     {"藤岡", "ﾌｼﾞｵｶ", "Fujioka"},  {"菅原", "ｽｶﾞﾜﾗ", "Sugawara"},
    {"三浦", "ﾐｳﾗ", "Miura"},       {"柴田", "ｼﾊﾞﾀ", "Shibata"},   {"大野", "ｵｵﾉ", "Ono"},
    {"北村", "ｷﾀﾑﾗ", "Kitamura"},   {"西村", "ﾆｼﾑﾗ", "Nishimura"}, {"吉村", "ﾖｼﾑﾗ", "Yoshimura"},
    {"鮫島", "ｻﾒｼﾞﾏ", "Samejima"},  {"菱田", "ﾋｼﾀﾞ", "Hishida"},   {"富田", "ﾄﾐﾀ", "Tomita"},
    {"今村", "ｲﾏﾑﾗ", "Imamura"},    {"古川", "ﾌﾙｶﾜ", "Furukawa"},  {"長谷川", "ﾊｾｶﾞﾜ", "Hasegawa"},
    {"小野寺", "ｵﾉﾃﾞﾗ", "Onodera"}, {"武", "ﾀｹ", "Take"},          {"幸", "ﾐﾕｷ", "Miyuki"},
};

constexpr ReadingText kGivens[] = {
    {"一郎", "ｲﾁﾛｳ", "Ichiro"},
    {"健太", "ｹﾝﾀ", "Kenta"},
    {"翔", "ｼｮｳ", "Sho"},
    {"大輔", "ﾀﾞｲｽｹ", "Daisuke"},
    {"優", "ﾕｳ", "Yu"},
    {"誠", "ﾏｺﾄ", "Makoto"},
    {"隆之", "ﾀｶﾕｷ", "Takayuki"},
    {"裕二", "ﾕｳｼﾞ", "Yuji"},
    {"拓也", "ﾀｸﾔ", "Takuya"},
    {"和生", "ｶｽﾞｵ", "Kazuo"},
    {"友一", "ﾕｳｲﾁ", "Yuichi"},
    {"康太", "ｺｳﾀ", "Kota"},
    {"典弘", "ﾉﾘﾋﾛ", "Norihiro"},
    {"勝己", "ｶﾂﾐ", "Katsumi"},
    {"弘平", "ｺｳﾍｲ", "Kohei"},
    {"英樹", "ﾋﾃﾞｷ", "Hideki"},
    {"浩輔", "ｺｳｽｹ", "Kosuke"},
    {"亮", "ﾘｮｳ", "Ryo"},
    {"駿", "ｼｭﾝ", "Shun"},
    {"蓮", "ﾚﾝ", "Ren"},
    {"陸", "ﾘｸ", "Riku"},
    {"美香", "ﾐｶ", "Mika"},
    {"菜七子", "ﾅﾅｺ", "Nanako"},
    {"恵", "ﾒｸﾞﾐ", "Megumi"},
    {"春香", "ﾊﾙｶ", "Haruka"},
    {"幸四郎", "ｺｳｼﾛｳ", "Koshiro"},
    {"雄一郎", "ﾕｳｲﾁﾛｳ", "Yuichiro"},
};

constexpr const char* kTowns[] = {"日高町", "新ひだか町", "浦河町",   "安平町", "新冠町",   "千歳市", "様似町",
                                  "平取町", "むかわ町",   "洞爺湖町", "白老町", "えりも町", "鵡川町", "三石町"};
// Single-character abbreviations, two bytes each once converted.
constexpr const char* kCountries[] = {"米", "英", "愛", "仏", "豪", "独"};
// The last two entries are countries, so a prefecture drawn from here can also be a place abroad.
constexpr const char* kPrefectures[] = {"北海道", "青森県",   "岩手県", "宮城県", "千葉県",   "茨城県",
                                        "栃木県", "鹿児島県", "宮崎県", "熊本県", "アメリカ", "アイルランド"};
// Appended directly to a made-up horse-style name in Owner.
constexpr const char* kOwners[] = {"ホースクラブ", "レーシング",         "ステーブル",
                                   "ファーム",     "サラブレッドクラブ", "商事"};
// Any place can meet any suffix of the two lists below, so a new entry has to read well before all
// of them.
constexpr const char* kCentralPlaces[] = {"富士",   "朝日", "毎日", "日経", "京王杯", "中日", "阪神", "京都", "函館",
                                          "札幌",   "福島", "新潟", "小倉", "中山",   "東京", "青葉", "若葉", "紫苑",
                                          "白富士", "雲雀", "飛鳥", "鳴尾", "比叡",   "春雷", "秋風", "霜月", "師走",
                                          "初春",   "紅梅", "桜花", "銀嶺", "金鯱",   "鞍馬", "嵐山", "錦",   "天の川"};
constexpr const char* kCentralSuffixes[] = {"ステークス", "特別", "賞", "カップ", "ハンデキャップ", "オープン"};
constexpr const char* kGradedSuffixes[] = {"記念", "ステークス", "杯", "大賞典", "カップ"};
constexpr const char* kLocalPlaces[] = {"ゴールド", "シルバー", "ダイヤモンド", "黒潮", "しらさぎ",     "東京湾",
                                        "羽田",     "雲取",     "報知",         "白山", "名港",         "六甲",
                                        "よさこい", "九州",     "みちのく",     "駒形", "トゥインクル", "金沢"};
// Used for the local and the Banei race names alike.
constexpr const char* kLocalSuffixes[] = {"特別", "賞", "盃", "カップ", "記念", "ジュニア"};
constexpr const char* kBaneiPlaces[] = {"ばんえい", "帯広", "十勝",   "北見",   "岩見沢",
                                        "旭川",     "銀河", "黒ユリ", "柏林台", "ばん馬"};
// Letters and digits are full-width, so each class takes four bytes in Shift_JIS.
constexpr const char* kClasses[] = {"Ａ１", "Ａ２", "Ｂ１", "Ｂ２", "Ｂ３", "Ｂ４", "Ｃ１", "Ｃ２", "Ｃ３", "Ｃ４"};
constexpr const char* kGroups[] = {"一組", "二組", "三組", "四組", "五組", "六組", "七組", "八組"};

}  // namespace

// Literals must pass through here before they are joined to names, which are Shift_JIS already; a
// raw UTF-8 piece would garble the string. Plain digits come out unchanged.
std::string Names::Sjis(std::string_view utf8) { return platform::Utf8ToSjis(utf8); }

Names::Names() {
  for (const auto& s : kSyllables) {
    const std::string full = Sjis(s.full);
    // The length counts full-width characters at two bytes each: シャ has four bytes and counts 2,
    // while ガ has two bytes and counts 1, though its half-width form needs two.
    syllables_.push_back({full, Sjis(s.half), s.latin, static_cast<int>(full.size() / 2)});
  }
  for (const auto& r : kFamilies) families_.push_back({Sjis(r.name), Sjis(r.kana), r.latin});
  for (const auto& r : kGivens) givens_.push_back({Sjis(r.name), Sjis(r.kana), r.latin});
  for (const char* t : kTowns) towns_.push_back(Sjis(t));
  for (const char* t : kCountries) countries_.push_back(Sjis(t));
  for (const char* t : kPrefectures) prefectures_.push_back(Sjis(t));
  for (const char* t : kOwners) owners_.push_back(Sjis(t));
  for (const char* t : kCentralPlaces) centralPlaces_.push_back(Sjis(t));
  for (const char* t : kCentralSuffixes) centralSuffixes_.push_back(Sjis(t));
  for (const char* t : kGradedSuffixes) gradedSuffixes_.push_back(Sjis(t));
  for (const char* t : kLocalPlaces) localPlaces_.push_back(Sjis(t));
  for (const char* t : kLocalSuffixes) localSuffixes_.push_back(Sjis(t));
  for (const char* t : kBaneiPlaces) baneiPlaces_.push_back(Sjis(t));
  for (const char* t : kClasses) classes_.push_back(Sjis(t));
  for (const char* t : kGroups) groups_.push_back(Sjis(t));
}

// Draws a length, fills it exactly, and starts over with a new length when the name is taken. The
// half-width reading needs at most two bytes per character, so nine characters stay within 18
// bytes in either form.
NameForms Names::MakeHorse(Random& random, int minCharacters, int maxCharacters) {
  for (int attempt = 0;; ++attempt) {
    const int target = random.Between(minCharacters, maxCharacters);
    NameForms forms;
    int characters = 0;
    bool first = true;
    while (characters < target) {
      // Rejected syllables are simply drawn again. This ends because single-character syllables
      // can fill a last gap of one.
      const Syllable& s = random.Pick(syllables_);
      // A name neither starts with ン or ー nor overshoots its length.
      if (characters + s.characters > target) continue;
      // The Latin spelling identifies the two: "N" belongs to ン alone and the empty one to ー
      // alone. It also ensures that the Latin name is never empty.
      if (first && (s.latin == "N" || s.latin.empty())) continue;
      forms.name += s.full;
      forms.kana += s.half;
      forms.latin += s.latin;
      characters += s.characters;
      first = false;
    }
    // Only the Japanese name is compared. Latin names can coincide, since ー adds no letter: アカ and
    // アカー both become "Aka".
    if (usedHorseNames_.insert(forms.name).second) {
      // Latin names are written with a capital and small letters, as the registry spells them.
      for (std::size_t i = 1; i < forms.latin.size(); ++i) {
        forms.latin[i] = static_cast<char>(forms.latin[i] - 'A' + 'a');
      }
      return forms;
    }
    // Gives up after 1002 taken names in a row, so a range too narrow for the demand ends in an
    // error and not in an endless loop.
    if (attempt > 1000) throw std::runtime_error("no unused horse name left");
  }
}

NameForms Names::Horse(Random& random) {
  // Most names have 4 to 8 characters.
  const int roll = random.Between(0, 99);
  // Rolls 0 to 4 give the short names, 5 to 94 the usual ones and 95 to 99 the full nine
  // characters: 5, 90 and 5 percent.
  if (roll < 5) return MakeHorse(random, 2, 3);
  if (roll < 95) return MakeHorse(random, 4, 8);
  return MakeHorse(random, 9, 9);
}

// Nine characters are 18 bytes in Shift_JIS, the longest name that Horse can give too, but here
// without waiting for a rare roll.
NameForms Names::LongestHorse(Random& random) { return MakeHorse(random, 9, 9); }

PersonName Names::Person(Random& random) {
  const Reading& family = random.Pick(families_);
  const Reading& given = random.Pick(givens_);
  PersonName p;
  // The full name has a two-byte full-width space between its parts, the reading a one-byte space.
  p.full = family.name + Sjis("　") + given.name;
  const std::string joined = family.name + given.name;
  // The short form leaves the space out and is measured in bytes: 佐藤 and 健太 together make exactly
  // 8.
  p.brief = joined.substr(0, FittingBytes(joined, 8));
  p.kana = family.kana + " " + given.kana;
  // The Latin form turns the order round, given name first: "Kenta Sato".
  p.latin = std::string(given.latin) + " " + family.latin;
  return p;
}

// Picks evenly among a family farm, a farm with an invented name and a private person. The form
// with the company type is built from the plain name, so the two differ only by that prefix, and
// for a person they are equal.
Names::Farm Names::Breeder(Random& random) {
  Farm farm;
  const int kind = random.Between(0, 2);
  if (kind == 0) {
    const Reading& family = random.Pick(families_);
    farm.name = family.name + Sjis("牧場");
    farm.withForm = Sjis("（有）") + farm.name;
    farm.kana = family.kana + Sjis("ﾎﾞｸｼﾞｮｳ");
    farm.latin = family.latin + " Bokujo";
  } else if (kind == 1) {
    // The base name is entered among the used horse names, so no horse made later can bear it.
    const NameForms base = MakeHorse(random, 3, 5);
    farm.name = base.name + Sjis("ファーム");
    farm.withForm = Sjis("（株）") + farm.name;
    farm.kana = base.kana + Sjis("ﾌｧｰﾑ");
    farm.latin = base.latin + " Farm";
  } else {
    const PersonName person = Person(random);
    farm.name = person.full;
    farm.withForm = person.full;
    farm.kana = person.kana;
    farm.latin = person.latin;
  }
  return farm;
}

std::string Names::Owner(Random& random) {
  if (random.Percent(40)) return Person(random).full;
  // This too uses up a horse name, even though only its Japanese form is kept.
  return MakeHorse(random, 3, 6).name + random.Pick(owners_);
}

std::string Names::HomeTown(Random& random) { return random.Pick(towns_); }
std::string Names::ImportCountry(Random& random) { return random.Pick(countries_); }
std::string Names::Prefecture(Random& random) { return random.Pick(prefectures_); }

std::string Names::CentralRaceName(Random& random, bool graded) {
  return random.Pick(centralPlaces_) + random.Pick(graded ? gradedSuffixes_ : centralSuffixes_);
}

std::string Names::LocalRaceName(Random& random) { return random.Pick(localPlaces_) + random.Pick(localSuffixes_); }

std::string Names::BaneiRaceName(Random& random) { return random.Pick(baneiPlaces_) + random.Pick(localSuffixes_); }

std::string Names::LocalCondition(Random& random) {
  const int roll = random.Between(0, 9);
  if (roll == 0) return Sjis("２歳　新馬");
  if (roll == 1) return Sjis("３歳　") + random.Pick(classes_);
  if (roll == 2) return Sjis("ＯＰ");
  if (roll == 3) return Sjis("未受賞");
  return random.Pick(classes_) + Sjis("　") + random.Pick(groups_);
}

// The founder must be Shift_JIS already, as it is joined without conversion. The byte count is a
// minimum and not a limit: whole sentences are added until it is reached, so no character is cut.
std::string Names::LineDescription(std::string_view founder, int generations, std::size_t bytes) {
  const std::string intro = std::string(founder) + Sjis("を祖とする父系。");
  std::string text = intro;
  const std::string sentences[] = {
      Sjis("芝の中距離を得意とする産駒が多く、"),
      Sjis("仕上がりの早さと瞬発力を伝え、"),
      Sjis("ダートの短距離でも活躍馬を出し、"),
      Sjis("母父としても重賞勝ち馬を送り出した。"),
  };
  text += Sjis(std::to_string(generations)) + Sjis("代にわたり種牡馬を送り出している。");
  // With an 8-byte founder and 5 generations the text starts at 59 bytes. Asked for 100, it grows
  // to 93 and then 123. The sentences repeat in turn for longer texts, and a small count adds
  // none.
  for (std::size_t i = 0; text.size() < bytes; ++i) text += sentences[i % 4];
  return text;
}

}  // namespace gen

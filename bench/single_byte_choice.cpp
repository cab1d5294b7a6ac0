// How often the automatic choice of single-byte tag text is right, measured on names from
// ICU's locale data (languages, countries, locales and months as Russian, Ukrainian,
// Belarusian, Bulgarian and Serbian write them, in Windows-1251; as Western and Central
// European languages and Turkish write them, in ISO-8859-1 where it holds them) and on the
// names of the real-tagger tests. The choice in the engine is set against ICU's charset
// detector restricted to the same two encodings.
//   corvane_single_byte_bench [--failures | --check]
// --check (CI) exits 1 when the engine's choice is right for less than 98% of the texts or
// changes an ASCII text.
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SingleByteText.h"

namespace {

using corvane::SingleByteEncoding;

// A text whose encoding is known. The rules are given Bytes, and their answer is right when it
// equals Written; Utf8 is for printing, and Source also decides which texts may be paired.
struct Sample {
  std::string Bytes;  // in its encoding
  std::string Utf8;   // what it says
  SingleByteEncoding Written;
  std::string Source;  // the locale it came from
};

// Locale ids, passed to ICU as the language to write names in and kept as each sample's Source.
// Plain "sr" gives Serbian in Cyrillic script.
constexpr const char* kCyrillic[] = {"ru", "uk", "be", "bg", "sr"};
// Not all of these languages fit ISO-8859-1: Polish, Czech, Hungarian and Turkish have letters it
// lacks. Collect leaves such names out and counts them.
constexpr const char* kLatin[] = {"de", "fr", "es", "it", "pt", "nl", "sv", "da",
                                  "nb", "fi", "is", "pl", "cs", "hu", "tr"};

// The names of the real-tagger tests and a few more of the kind a music library holds.
constexpr const char* kTaggerCyrillic[] = {"ДДТ",
                                           "Что такое осень",
                                           "Кино",
                                           "Группа крови",
                                           "Земфира",
                                           "Сплин",
                                           "Ария",
                                           "Мумий Тролль",
                                           "Ленинград",
                                           "Океан Ельзи",
                                           "Би-2",
                                           "Вопли Видоплясова",
                                           "Ляпис Трубецкой",
                                           "Песня",
                                           "Звезда по имени Солнце",
                                           "DJ Грув",
                                           "t.A.T.u. — Я сошла с ума",
                                           "Би-2 feat. Диана Арбенина",
                                           "ВИА Гра",
                                           "Uma2rmaH — Проститься",
                                           "Tequilajazzz — Небо",
                                           "ЧАЙФ",
                                           "Аквариум (Live)",
                                           "Їжак",
                                           "Ґрунт",
                                           "Ў Мінску",
                                           "Ђорђе Балашевић",
                                           "Љубав",
                                           "Џез",
                                           "Ёлка"};
// These pass through the same filter as the ICU names: "Öl" and "Ærø" have fewer than four letters
// and are dropped, while "Non, je ne regrette rien" is plain ASCII and goes to the ASCII list.
constexpr const char* kTaggerLatin[] = {"Björk",        "Jóga",
                                        "Bänd",         "Tïtle",
                                        "Sigur Rós",    "Ágætis byrjun",
                                        "Motörhead",    "Mötley Crüe",
                                        "Édith Piaf",   "Non, je ne regrette rien",
                                        "Café del Mar", "Jääkausi",
                                        "Mañana",       "Déjà vu",
                                        "Hüsker Dü",    "Ça plane pour moi",
                                        "Für Elise",    "Ó Gràda",
                                        "Où est",       "À bout de souffle",
                                        "Hallå",        "Ísland",
                                        "Zürich",       "Garçon",
                                        "ÉTÉ INDIEN",   "Þú og ég",
                                        "Ærø",          "Öl",
                                        "Ñandú",        "Øresund"};

std::string Utf8Of(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The text in the encoding, or nothing when the encoding lacks one of its characters.
std::optional<std::string> Encode(const icu::UnicodeString& text, const char* encoding) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open(encoding, &status), ucnv_close);
  if (U_FAILURE(status))
    return std::nullopt;
  // By default ICU writes a substitute for a character that the encoding lacks and reports
  // success. Stopping turns that into an error, without which damaged text would enter the
  // samples.
  ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // Both encodings use one byte per character, so four per UTF-16 unit and four spare is ample,
  // even for an empty text and the terminator.
  std::string out(static_cast<std::size_t>(text.length()) * 4 + 4, '\0');
  const int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()),
                                    text.getBuffer(), text.length(), &status);
  if (U_FAILURE(status))
    return std::nullopt;
  // Cuts the buffer to the bytes written, so its zero padding doesn't become part of the text.
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Counts code points, not UTF-16 units: moveIndex32 steps over a surrogate pair as one. Digits and
// signs don't count, so "Би-2" has 2 letters.
int Letters(const icu::UnicodeString& text) {
  int n = 0;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
    n += u_isalpha(text.char32At(i)) ? 1 : 0;
  return n;
}

// Every name the locale's data gives: languages, countries, locales, months.
std::vector<icu::UnicodeString> NamesIn(const char* display) {
  std::vector<icu::UnicodeString> names;
  // Shared by the calls below; add copies the name out before the next call overwrites it.
  UChar buffer[256];
  const auto add = [&](int32_t length, UErrorCode status) {
    // ICU returns the full length even when the name doesn't fit, so the upper bound keeps the
    // copy from reading past the buffer.
    if (U_SUCCESS(status) && length > 0 && length < 256)
      names.emplace_back(buffer, length);
  };
  for (const char* const* l = uloc_getISOLanguages(); *l; ++l) {
    // ICU functions do nothing when handed a status that already holds a failure, so each call
    // starts with a new one and a single bad name doesn't lose the rest.
    UErrorCode status = U_ZERO_ERROR;
    add(uloc_getDisplayLanguage(*l, display, buffer, 256, &status), status);
  }
  for (const char* const* c = uloc_getISOCountries(); *c; ++c) {
    UErrorCode status = U_ZERO_ERROR;
    // The function takes a locale id, not a bare country code, so the code is put after the
    // undetermined language "und", as in "und_DE".
    add(uloc_getDisplayCountry((std::string("und_") + *c).c_str(), display, buffer, 256, &status),
        status);
  }
  for (int32_t i = 0; i < uloc_countAvailable(); ++i) {
    UErrorCode status = U_ZERO_ERROR;
    add(uloc_getDisplayName(uloc_getAvailable(i), display, buffer, 256, &status), status);
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::DateFormatSymbols symbols{icu::Locale(display), status};
  if (U_SUCCESS(status)) {
    // Slavic languages inflect months: Russian has "января" within a date and "январь" alone.
    // Where the two forms agree, Collect drops the second.
    for (const auto context :
         {icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::STANDALONE}) {
      int32_t count = 0;
      // The array belongs to symbols, so the names are copied out of it before the function
      // returns.
      const icu::UnicodeString* months =
          symbols.getMonths(count, context, icu::DateFormatSymbols::WIDE);
      for (int32_t i = 0; i < count; ++i)
        names.push_back(months[i]);
    }
  }
  return names;
}

// Texts of four letters or more that hold a character above ASCII, once each; `ascii`
// counts the others of four letters or more.
void Collect(const char* display, const std::vector<icu::UnicodeString>& names,
             SingleByteEncoding written, std::vector<Sample>& samples, std::set<std::string>& seen,
             std::vector<std::string>& ascii, int& unencodable) {
  const char* encoding = written == SingleByteEncoding::Latin1 ? "ISO-8859-1" : "windows-1251";
  for (const icu::UnicodeString& name : names) {
    if (Letters(name) < 4)
      continue;
    const std::optional<std::string> bytes = Encode(name, encoding);
    if (!bytes) {
      // Counted ahead of the duplicate test, so a name shared by several locales adds to this
      // figure for each of them.
      ++unencodable;
      continue;
    }
    // The key is the encoded bytes, and main passes one set to all its calls. The first locale to
    // give a text keeps it: a name that Danish and Norwegian share is counted under "da", which
    // comes first in kLatin.
    if (!seen.insert(*bytes).second)
      continue;
    bool high = false;
    // The cast matters where char is signed: a byte such as 0xF6 would be negative there and fail
    // the comparison.
    for (char c : *bytes)
      high = high || static_cast<unsigned char>(c) >= 0x80;
    if (high)
      samples.push_back({*bytes, Utf8Of(name), written, display});
    else
      ascii.push_back(*bytes);
  }
}

// ICU's detector, asked only about the two: its best match among them; none is a tie.
SingleByteEncoding IcuChoice(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector*)> detector(ucsdet_open(&status),
                                                                          ucsdet_close);
  // The detector keeps a pointer to the text rather than a copy, so bytes must stay alive until
  // the matches have been read.
  ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  int32_t count = 0;
  // Matches come ordered by falling confidence and belong to the detector. The loop below can
  // therefore stop at the first name that is one of the two encodings, skipping the others ICU
  // suggests.
  const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
  if (U_FAILURE(status))
    return SingleByteEncoding::Windows1251;
  for (int32_t i = 0; i < count; ++i) {
    UErrorCode s = U_ZERO_ERROR;
    const char* name = ucsdet_getName(matches[i], &s);
    if (std::strcmp(name, "windows-1251") == 0)
      return SingleByteEncoding::Windows1251;
    // ICU reports its Latin-1 match as windows-1252 when the text has bytes from 0x80 to 0x9F, so
    // both names mean the same choice here.
    if (std::strcmp(name, "ISO-8859-1") == 0 || std::strcmp(name, "windows-1252") == 0)
      return SingleByteEncoding::Latin1;
  }
  // No match for either encoding counts as Windows-1251, as a failure above does. That is scored
  // like any other answer: right for a Cyrillic sample, wrong for a Latin one.
  return SingleByteEncoding::Windows1251;
}

// The engine chooses for a group of texts at once; a span of length 1 over the parameter asks
// about this one alone.
SingleByteEncoding EngineChoice(std::string_view bytes) {
  return corvane::ChooseSingleByte(std::span(&bytes, 1));
}

// A first guess to beat: Latin-1 when most bytes above ASCII stand between ASCII letters.
SingleByteEncoding NeighbourChoice(std::string_view bytes) {
  // Setting bit 0x20 folds capitals onto small letters: 'A' is 0x41 and becomes 0x61. '@' becomes
  // 0x60, just below 'a', and stays out.
  const auto letter = [](unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; };
  int beside = 0, high = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80)
      continue;
    ++high;
    const bool before = i > 0 && letter(static_cast<unsigned char>(bytes[i - 1]));
    const bool after = i + 1 < bytes.size() && letter(static_cast<unsigned char>(bytes[i + 1]));
    // An ASCII letter on one side is enough, and a byte with one on both sides still adds 1.
    beside += before || after;
  }
  // "Björk" has one high byte beside ASCII letters, so 2 * 1 > 1 gives Latin-1. "Кино" has four
  // and none beside one, so 0 > 4 fails and gives Windows-1251, as does an exact half.
  return 2 * beside > high ? SingleByteEncoding::Latin1 : SingleByteEncoding::Windows1251;
}

// Hits and totals by true encoding: index 0 is Windows-1251 and index 1 Latin-1, the order in
// which main prints them.
struct Tally {
  int Right[2] = {0, 0}, Total[2] = {0, 0};
  void Add(SingleByteEncoding written, bool right) {
    const int g = written == SingleByteEncoding::Latin1 ? 1 : 0;
    ++Total[g];
    Right[g] += right;
  }
  // An empty group gives 100 instead of a division by zero.
  double Percent(int g) const { return Total[g] ? 100.0 * Right[g] / Total[g] : 100.0; }
  // Weighs every text equally rather than averaging the two percentages: 90 of 100 and 300 of 300
  // give 97.5, not 95.
  double All() const {
    const int total = Total[0] + Total[1];
    return total ? 100.0 * (Right[0] + Right[1]) / total : 100.0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Just the first argument is looked at, so the two options can't be combined.
  const bool failures = argc > 1 && std::string(argv[1]) == "--failures";
  const bool check = argc > 1 && std::string(argv[1]) == "--check";
  std::vector<Sample> samples;
  std::vector<std::string> ascii;
  // One set for all the calls to Collect, so a text is measured once however many locales give it.
  // The Cyrillic locales go first and would keep any byte sequence that a Latin one repeats.
  std::set<std::string> seen;
  int unencodable = 0;
  for (const char* l : kCyrillic)
    Collect(l, NamesIn(l), SingleByteEncoding::Windows1251, samples, seen, ascii, unencodable);
  for (const char* l : kLatin)
    Collect(l, NamesIn(l), SingleByteEncoding::Latin1, samples, seen, ascii, unencodable);
  // Has to be read before the tagger names are added; the report gets their number by subtracting
  // it from the final size.
  const std::size_t fromIcu = samples.size();
  const auto tagger = [](const char* const* names, std::size_t n) {
    std::vector<icu::UnicodeString> out;
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(icu::UnicodeString::fromUTF8(names[i]));
    return out;
  };
  Collect("tagger", tagger(kTaggerCyrillic, std::size(kTaggerCyrillic)),
          SingleByteEncoding::Windows1251, samples, seen, ascii, unencodable);
  Collect("tagger", tagger(kTaggerLatin, std::size(kTaggerLatin)), SingleByteEncoding::Latin1,
          samples, seen, ascii, unencodable);

  // One way of choosing and its two scores: single for texts taken alone, pairs for two
  // neighbouring texts taken together.
  struct Rule {
    const char* name;
    std::function<SingleByteEncoding(std::string_view)> choose;
    Tally single, pairs;
  };
  // The engine has to stay first: the list of failures, the pair test and --check all pick it out
  // as rules[0].
  Rule rules[] = {{"engine (letter runs)", EngineChoice, {}, {}},
                  {"ICU charset detector, the two only", IcuChoice, {}, {}},
                  {"accented letter beside an ASCII letter", NeighbourChoice, {}, {}}};
  for (Rule& rule : rules) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const Sample& s = samples[i];
      const bool right = rule.choose(s.Bytes) == s.Written;
      rule.single.Add(s.Written, right);
      // Lists the engine's misses on single texts; the other rules and the pairs show up in the
      // table alone.
      if (failures && !right && &rule == &rules[0])
        std::printf("wrong: %s (%s)\n", s.Utf8.c_str(), s.Source.c_str());
    }
    // A file's title and artist together: each text with the next one of its locale.
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
      // The samples lie in the order they were collected, so this keeps the last Russian text from
      // being paired with the first Ukrainian one.
      if (samples[i].Source != samples[i + 1].Source)
        continue;
      // The other two rules take one text, so the pair is joined by a zero byte. It is neither a
      // high byte nor an ASCII letter, so for NeighbourChoice the end of one text doesn't touch
      // the start of the next.
      const std::string both = samples[i].Bytes + '\0' + samples[i + 1].Bytes;
      if (&rule == &rules[0]) {
        // The engine gets the pair as two separate texts and makes one choice for both.
        const std::string_view texts[] = {samples[i].Bytes, samples[i + 1].Bytes};
        rule.pairs.Add(samples[i].Written, corvane::ChooseSingleByte(texts) == samples[i].Written);
      } else {
        rule.pairs.Add(samples[i].Written, rule.choose(both) == samples[i].Written);
      }
    }
  }
  // Plain ASCII reads the same in both encodings, so automatic conversion has to give back
  // identical bytes whichever one it picks.
  int asciiSame = 0;
  for (const std::string& a : ascii)
    asciiSame += corvane::SingleByteToUtf8(a, SingleByteEncoding::Automatic) == a;

  std::printf(
      "Texts of 4 letters or more with a letter above ASCII: %zu (%zu from ICU's locale "
      "data, %zu tagger names); %d left out as the target encoding lacks a letter.\n",
      samples.size(), fromIcu, samples.size() - fromIcu, unencodable);
  std::printf("\n| rule | Windows-1251 texts | ISO-8859-1 texts | all | title+artist pairs |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const Rule& r : rules)
    std::printf("| %s | %.2f%% of %d | %.2f%% of %d | %.2f%% | %.2f%% of %d |\n", r.name,
                r.single.Percent(0), r.single.Total[0], r.single.Percent(1), r.single.Total[1],
                r.single.All(), r.pairs.All(), r.pairs.Total[0] + r.pairs.Total[1]);
  std::printf("\nASCII texts unchanged under automatic: %d of %zu\n", asciiSame, ascii.size());
  // The mark applies to single texts of both encodings together; the pairs don't affect the exit
  // code. One changed ASCII text is enough to fail, and without --check the program returns 0
  // whatever the figures.
  if (check && (rules[0].single.All() < 98.0 || asciiSame != static_cast<int>(ascii.size()))) {
    std::printf("the automatic choice is below its mark\n");
    return 1;
  }
  return 0;
}

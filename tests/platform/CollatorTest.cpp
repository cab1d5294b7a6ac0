/*
 * Checks the collation sort against short hand-ordered lists, then pair by pair against ICU's own
 * comparison over a large mixed list, and checks how the locale name is found. Word lists are
 * written in UTF-8 and pass through Windows-1251 on the way into the sort, then back for the
 * comparison with the expected list. The sort returns positions, not texts, which is what lets the
 * tests see whether equal texts kept their given order.
 */
#include "platform/Collator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "platform/CodePage.h"

namespace corvane::platform {
namespace {

// ICU's own comparison of two Windows-1251 texts under the collator the sort uses: -1, 0, 1.
class Reference {
 public:
  explicit Reference(const std::string& locale) : collator_(OpenWordSortCollator(locale)) {}
  int operator()(std::string_view a, std::string_view b) const {
    const std::u16string x = Widen(a), y = Widen(b);
    const UCollationResult r = ucol_strcoll(
        collator_.get(), reinterpret_cast<const UChar*>(x.data()), static_cast<int32_t>(x.size()),
        reinterpret_cast<const UChar*>(y.data()), static_cast<int32_t>(y.size()));
    // Reduces the result to its sign: a smaller first text gives 0 - 1 = -1, equal texts give 0.
    return (r > 0) - (r < 0);
  }

 private:
  static std::u16string Widen(std::string_view text) {
    std::u16string wide;
    // The index goes through unsigned char because letters above 0x7F would be negative where char
    // is signed, and would read before the table.
    for (char c : text)
      wide.push_back(Cp1251Characters()[static_cast<unsigned char>(c)]);
    return wide;
  }
  UniqueCollator collator_;
};

// Uses the root order and opens a new collator for each call, which suits a few single checks; the
// pairwise test keeps one Reference per locale instead.
int Compare(std::string_view a, std::string_view b) {
  return Reference("")(Utf8ToCp1251(a), Utf8ToCp1251(b));
}

// Sorts UTF-8 words through their Windows-1251 texts.
std::vector<std::string> Sorted(const Collator& c, const std::vector<std::string>& utf8) {
  std::vector<std::string> texts;
  for (const std::string& w : utf8)
    texts.push_back(Utf8ToCp1251(w));
  std::vector<std::string> out;
  for (std::size_t i : c.SortedOrder(texts))
    out.push_back(Cp1251ToUtf8(texts[i]));
  return out;
}

TEST(Collator, RootOrderIgnoresCaseAndAlmostIgnoresHyphenAndApostrophe) {
  const Collator root("");
  EXPECT_EQ(Sorted(root, {"d.mp3", "C.mp3", "b.mp3"}),
            (std::vector<std::string>{"b.mp3", "C.mp3", "d.mp3"}));  // not code-point order
  // The hyphen only breaks a tie: co-op stays beside coop, between cob and cop. By code points it
  // would come first, since '-' is below the letters.
  EXPECT_EQ(Sorted(root, {"cop", "co-op", "cob", "coop"}),
            (std::vector<std::string>{"cob", "coop", "co-op", "cop"}));
  EXPECT_EQ(Sorted(root, {"donu", "don't", "donr", "dont"}),
            (std::vector<std::string>{"donr", "dont", "don't", "donu"}));
  EXPECT_EQ(Sorted(root, {"10 b", "2 a", "1 c"}),
            (std::vector<std::string>{"1 c", "10 b", "2 a"}));  // digits are not numbers
  EXPECT_EQ(Compare("ABC", "abc"), 0);
  EXPECT_EQ(Compare("ЁЖ", "ёж"), 0);
  EXPECT_LT(Compare("еж", "ёж"), 0);  // a secondary difference
  EXPECT_LT(Compare("a", "a-"), 0);
  EXPECT_LT(Compare("", "a"), 0);
  // Equal texts keep their given order.
  EXPECT_EQ(Sorted(root, {"ABC", "b", "abc"}), (std::vector<std::string>{"ABC", "abc", "b"}));
  EXPECT_EQ(Sorted(root, {"abc", "b", "ABC"}), (std::vector<std::string>{"abc", "ABC", "b"}));
}

TEST(Collator, FollowsTheLocaleWordOrder) {
  // Russian puts Cyrillic before Latin; the root puts Latin first.
  const std::vector<std::string> words = {"Zebra", "яблоко", "apple", "Юла"};
  EXPECT_EQ(Sorted(Collator("ru_RU"), words),
            (std::vector<std::string>{"Юла", "яблоко", "apple", "Zebra"}));
  EXPECT_EQ(Sorted(Collator(""), words),
            (std::vector<std::string>{"apple", "Zebra", "Юла", "яблоко"}));
  EXPECT_EQ(Sorted(Collator("ru_RU"), {"co-op", "coop", "cob"}),
            (std::vector<std::string>{"cob", "coop", "co-op"}));
  // An unknown locale falls back to the root order.
  EXPECT_EQ(Sorted(Collator("xx_YY"), words), Sorted(Collator(""), words));
}

// The sort orders every pair of texts exactly as ICU's own comparison does, equal texts in
// their given order; long texts that share their first sixteen key bytes included.
TEST(Collator, SortedOrderFollowsTheComparison) {
  // The word cop is here twice, so even identical texts have to come out in their given order.
  std::vector<std::string> texts = {"",      "-",    "'",   "a",   "a-", "-a",
                                    "co-op", "coop", "cop", "COP", "cop"};
  // The two heads differ only in case and are 27 characters long, so the tails are decided well
  // past the first sixteen key bytes.
  for (const char* head : {"01 - Some Artist - A Title ", "01 - SOME ARTIST - a title "}) {
    for (const char* tail : {"", "a", "A", "-a", "'b", "b", "\xE5", "\xB8", "\xC5 x"})
      texts.push_back(std::string(head) + tail);
  }
  // A fixed seed makes the same 400 texts on every run, so a failure can be repeated. The
  // generator relies on unsigned 32-bit wrap-around.
  std::uint32_t seed = 7;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const std::string common = "aAeEoO-' .01_\xC0\xE0\xC5\xE5\xA8\xB8\xB2\xB3\x85\x96\xB9";
  for (int i = 0; i < 400; ++i) {
    std::string t;
    // Lengths run from 0 to 6; such short texts often tie or differ in one character.
    for (std::uint32_t n = next() % 7; n > 0; --n) {
      // When r % 3 is not 0, about two draws in three, the character comes from the common set;
      // otherwise it is any byte, NUL included. The shift by 8 skips the low bits, which repeat
      // quickly in this kind of generator.
      const std::uint32_t r = next();
      t.push_back(r % 3 ? common[(r >> 8) % common.size()] : static_cast<char>((r >> 8) & 0xFF));
    }
    texts.push_back(t);
  }
  // cs and sk have contractions ("ch"), sv and fr_CA other level rules, ru reorders scripts.
  for (const char* locale : {"", "ru_RU", "en_US", "de_DE", "uk_UA", "cs_CZ", "sv_SE", "fr_CA"}) {
    const Reference compare(locale);
    std::vector<std::size_t> rank(texts.size());
    const std::vector<std::size_t> order = Collator(locale).SortedOrder(texts);
    // Has to stop the test on a mismatch, because the loops below index by this size.
    ASSERT_EQ(order.size(), texts.size());
    // The same names in UTF-8 (as disk names are sorted) keep exactly this order.
    std::vector<std::string> utf8;
    for (const std::string& t : texts)
      utf8.push_back(Cp1251ToUtf8(t));
    EXPECT_EQ(Collator(locale).SortedOrder(utf8, Collator::Encoding::Utf8), order) << locale;
    // Inverts the order: for order {2, 0, 1}, rank becomes {1, 2, 0}, so two texts can be compared
    // by position directly.
    for (std::size_t k = 0; k < order.size(); ++k)
      rank[order[k]] = k;
    int wrong = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // The limit of five keeps one broken locale from flooding the output with failures.
      for (std::size_t j = 0; j < texts.size() && wrong < 5; ++j) {
        const int byCompare = compare(texts[i], texts[j]);
        // Ties fall back to the index, which is how a stable sort is checked with a comparison
        // that can return 0.
        const bool before = byCompare < 0 || (byCompare == 0 && i < j);
        if (i != j && before != (rank[i] < rank[j])) {
          ++wrong;
          ADD_FAILURE() << locale << ": [" << Cp1251ToUtf8(texts[i]) << "] vs ["
                        << Cp1251ToUtf8(texts[j]) << "] compare " << byCompare << ", sorted "
                        << (rank[i] < rank[j] ? "before" : "after");
        }
      }
    }
  }
}

TEST(Collator, TakesTheLocaleFromTheEnvironment) {
  const struct {
    std::string posix, icu;
  } rows[] = {
      {"ru_RU.UTF-8", "ru_RU"},
      {"de_DE@euro", "de_DE"},
      {"en_US.ISO-8859-1@x", "en_US"},
      {"ru", "ru"},
      {"C", ""},
      {"C.UTF-8", ""},
      {"POSIX", ""},
      {"", ""},
  };
  for (const auto& r : rows)
    EXPECT_EQ(CollationLocale(r.posix), r.icu) << r.posix;

  // The environment belongs to the whole process, so the old values are put back at the end. The
  // optional tells an unset variable from an empty one, and the string is a copy because setenv
  // may invalidate what getenv returned.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* v : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* old = getenv(v);
    saved.push_back({v, old ? std::optional<std::string>(old) : std::nullopt});
  }
  // An empty LC_ALL counts as unset, so LC_COLLATE wins over LANG here. The checks from here on
  // are EXPECT, since an ASSERT would return before the variables are restored.
  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LC_COLLATE", "ru_RU.UTF-8", 1);
  setenv("LC_ALL", "", 1);
  EXPECT_EQ(UserCollationName(), "ru_RU.UTF-8");
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(UserCollationName(), "C.UTF-8");
  unsetenv("LC_ALL");
  unsetenv("LC_COLLATE");
  EXPECT_EQ(UserCollationName(), "de_DE.UTF-8");
  unsetenv("LANG");
  EXPECT_EQ(UserCollationName(), "");
  for (const Saved& s : saved) {
    if (s.value)
      setenv(s.name, s.value->c_str(), 1);
    else
      unsetenv(s.name);
  }
}

}  // namespace
}  // namespace corvane::platform

/*
 * Finds a caption by using the WindowText value as an index into a table of Russian and English
 * pairs.
 */
#include "ui/WindowTexts.h"

#include <array>

namespace corvane {
namespace {

struct Entry {
  const char16_t* russian;
  const char16_t* english;
};

// Position alone ties an entry to its WindowText: ReadingTags is 2 and takes the third entry. A
// text inserted in only one of the two lists shifts the captions after it. Both languages of an
// entry need the same numbered placeholders, since they are returned unfilled.
constexpr std::array<Entry, 21> kEntries = {{
    {u"; запуск прервётся на [%1]", u"; the run ends at [%1]"},
    {u"только &не по плану", u"only what will &not go as planned"},
    {u"Чтение тэгов: %1", u"Reading tags: %1"},
    {u"Ход работы", u"Progress"},
    {u"Переименовано %1 из %2, не по плану: %3", u"Renamed %1 of %2 files, %3 not as planned"},
    {u"Возвращено имён: %1 из %2", u"Names taken back: %1 of %2"},
    {u"Остановлено после %1 из %2", u"Stopped after %1 of %2 files"},
    {u"&шаблон имени", u"name pa&ttern"},
    {u"(шаблон ничего не называет)", u"(the pattern names nothing)"},
    {u"поля шаблона", u"pattern fields"},
    {u"%n номер", u"%n number"},
    {u"%a автор", u"%a artist"},
    {u"%t название", u"%t title"},
    {u"%b альбом", u"%b album"},
    {u"%y год", u"%y year"},
    {u"%c диск", u"%c disc"},
    {u"%d имя каталога", u"%d directory name"},
    {u"%% знак процента", u"%% percent sign"},
    {u"[...] часть, пропускаемая, если поле в ней пусто",
     u"[...] a part left out when a field in it is empty"},
    {u"шаблон ничего не называет", u"the pattern names nothing"},
}};

}  // namespace

QString WindowCaption(int language, WindowText id) {
  // The index is not range-checked, so id must be a declared WindowText.
  const Entry& entry = kEntries[static_cast<std::size_t>(id)];
  return QString::fromUtf16(language == 1 ? entry.english : entry.russian);
}

}  // namespace corvane

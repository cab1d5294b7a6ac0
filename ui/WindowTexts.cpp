#include "ui/WindowTexts.h"

#include <array>

namespace corvane {
namespace {

struct Entry {
  const char16_t* russian;
  const char16_t* english;
};

constexpr std::array<Entry, 7> kEntries = {{
    {u"; запуск прервётся на [%1]", u"; the run ends at [%1]"},
    {u"только &не по плану", u"only what will &not go as planned"},
    {u"Чтение тэгов: %1", u"Reading tags: %1"},
    {u"Ход работы", u"Progress"},
    {u"Переименовано %1 из %2, не по плану: %3", u"Renamed %1 of %2 files, %3 not as planned"},
    {u"Возвращено имён: %1 из %2", u"Names taken back: %1 of %2"},
    {u"Остановлено после %1 из %2", u"Stopped after %1 of %2 files"},
}};

}  // namespace

QString WindowCaption(int language, WindowText id) {
  const Entry& entry = kEntries[static_cast<std::size_t>(id)];
  return QString::fromUtf16(language == 1 ? entry.english : entry.russian);
}

}  // namespace corvane

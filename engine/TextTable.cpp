/*
 * Holds the program's texts in Russian and English and hands them out by number. The source rows
 * are UTF-8 literals; the first call of Text converts both languages to Windows-1251 once, and
 * later calls only index the result. A row's position is its TextId, so a row inserted or removed
 * in the middle shifts the texts after it to wrong ids. OutcomeText links the planned outcomes to
 * this table: it turns an outcome's number into an id, which the caller then passes to Text
 * together with the language.
 */
#include "engine/TextTable.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "engine/RunPlan.h"
#include "platform/CodePage.h"

namespace corvane {
namespace {

// One text per planned outcome, each inside the table: a new outcome needs its text here.
// The first ones stand in a row from TxtOutcomeFirst, later ones wherever they were added.
constexpr TextId kLaterOutcomeTexts[] = {TxtOutcomeUnreadable};
// Ties the two groups of outcome texts to the number of outcomes: 10 in the row plus 1 later text
// must equal kOutcomeCount, so 11. When the count grows, the build stops here until the new
// outcome's id is appended to kLaterOutcomeTexts. The row itself has no room to grow, because id
// 62, right after its last id 61, already belongs to TxtPutBack.
static_assert(kOutcomeTexts + std::size(kLaterOutcomeTexts) == kOutcomeCount);
// Requires Unreadable to be the last outcome counted, with the number 10. OutcomeText works from
// positions alone, so an outcome inserted before Unreadable would shift the numbers behind it and
// give them their neighbours' texts. An outcome added at the end, with the count raised, also
// fails here, which is the reminder to name the new last one.
static_assert(kOutcomeCount == static_cast<std::size_t>(PlannedOutcome::Unreadable) + 1);
// Keeps the row inside the table: 52 + 10 = 62, which may not exceed 78. It checks the bounds
// only; that ids 52 to 61 hold the outcome texts in the enum's order rests on the order of the
// rows below.
static_assert(TxtOutcomeFirst + kOutcomeTexts <= kTextCount);

// One text in both languages. The pointers refer to string literals, so the table can be constexpr
// and nothing has to be freed. The compiler rejects more rows than kTextCount but accepts fewer,
// and the missing ones at the end would then hold null pointers, so a new id needs its row and the
// raised count together. Where a text has %1, %2 or %3, both languages carry the same marks.
struct Entry {
  const char* russian;
  const char* english;
};

// Source texts are UTF-8; the table hands out Windows-1251. Unused ids hold empty texts.
constexpr std::array<Entry, kTextCount> kEntries = {{
    {"&Обработать", "&Process"},                                                    // 0
    {"Обработка", "Processing"},                                                    // 1
    {"О программе", "About"},                                                       // 2
    {"Настройки", "Setup"},                                                         // 3
    {"&нумерация", "&numbered"},                                                    // 4
    {"&добавлять автора", "&add author"},                                           // 5
    {"", ""},                                                                       // 6
    {"&рекурсивно", "&recurcive"},                                                  // 7
    {"", ""},                                                                       // 8
    {"Пример", "Example"},                                                          // 9
    {"&только короткие", "&shot name only"},                                        // 10
    {"&исправить буквы", "c&orrect case"},                                          // 11
    {"Switch to English", "Switch to Russian"},                                     // 12
    {"", ""},                                                                       // 13
    {"", ""},                                                                       // 14
    {"", ""},                                                                       // 15
    {"Обработка каталога", "Process directory"},                                    // 16
    {"Имя файла длиннее заголовка", "Filename is longer then title"},               // 17
    {"Файл переименован", "File is renamed"},                                       // 18
    {"Не удалось переименовать", "Cannot rename"},                                  // 19
    {"не найден \"TAG\"", "TAG dont found"},                                        // 20
    {"Не удалось открыть", "Cannot open"},                                          // 21
    {"", ""},                                                                       // 22
    {"ReadMeRus.txt", "ReadMeEng.txt"},                                             // 23
    {"Генерация имени", "Name generation"},                                         // 24
    {"все", "all"},                                                                 // 25
    {"Очистить лог", "Clear log"},                                                  // 26
    {"Прочти это", "Read this"},                                                    // 27
    {" = и&мя каталога", " = directory name"},                                      // 28
    {"Все вложенные папки!!!", "All subdirectories!!!"},                            // 29
    {"Все файлы в этом каталоге!", "All files in the directory!"},                  // 30
    {"Прервать", "Abort"},                                                          // 31
    {"Поиск файлов...", "File search..."},                                          // 32
    {"Сбой при поиске", "Error in search"},                                         // 33
    {"&порядок просмотра тэгов", "tag &viewing order"},                             // 34
    {"- &брать из тэгов", " - get fro&m tags"},                                     // 35
    {"читать теги ID3v2 целиком (2.2-2.4)", "read whole ID3v2 tags (2.2-2.4)"},     // 36
    {"Отмена в каталоге", "Undo in directory"},                                     // 37
    {"Переименование отменено", "Rename is undone"},                                // 38
    {"Не удалось отменить", "Cannot undo"},                                         // 39
    {"Прерванный запуск, переименовано файлов", "Interrupted run, files renamed"},  // 40
    {"Журнал повреждён и отложен", "Journal is damaged and set aside"},             // 41
    {"Про&смотр", "Pr&eview"},                                                      // 42
    {"Отм&енить", "&Undo"},                                                         // 43
    {"Файлов: %1 из %2", "Files: %1 of %2"},                                        // 44
    {"Просмотр переименования", "Rename preview"},                                  // 45
    {"Каталог", "Directory"},                                                       // 46
    {"Имя файла", "File name"},                                                     // 47
    {"Новое имя", "New name"},                                                      // 48
    {"Итог", "Outcome"},                                                            // 49
    {"Файлов: %1, переименуется: %2, не по плану: %3",
     "Files: %1, to rename: %2, not as planned: %3"},                      // 50
    {"&Закрыть", "&Close"},                                                // 51
    {"будет переименован", "will be renamed"},                             // 52
    {"имя не меняется", "name is unchanged"},                              // 53
    {"нет тэга", "no tag"},                                                // 54
    {"нет названия и автора", "no title and artist"},                      // 55
    {"имя длиннее заголовка", "name is longer than title"},                // 56
    {"имя занято", "name is taken"},                                       // 57
    {"то же имя у другого файла", "another file takes this name"},         // 58
    {"имя недопустимо", "name is not allowed"},                            // 59
    {"не удалось открыть", "cannot open"},                                 // 60
    {"сбой чтения: запуск прервётся", "read failure: the run ends here"},  // 61
    {"Файлу возвращено имя", "File is given its name back"},               // 62
    {"оставлен как", "left as"},                                           // 63
    {"Использование:\n"
     "  corvane [КАТАЛОГ]         открыть окно в КАТАЛОГЕ\n"
     "  corvane --preview [--recursive|--no-recursive] КАТАЛОГ\n"
     "                            показать, что сделает запуск, ничего не переименовывая\n"
     "  corvane --run [--recursive|--no-recursive] КАТАЛОГ\n"
     "                            переименовать файлы; строки лога выводятся и пишутся в файл "
     "лога\n"
     "  corvane --undo            отменить последний запуск, как кнопка «Отменить»\n"
     "  corvane --help            эта справка\n"
     "  corvane --version         версия программы\n"
     "--recursive берёт и вложенные каталоги, --no-recursive только сам каталог; без них как\n"
     "в окне. Настройки имён берутся из файла настроек окна и не меняются.\n"
     "Код выхода: 0 готово, 1 какой-то файл не удалось переименовать, 2 работу прервал сбой\n"
     "или неверный вызов.",
     "Usage:\n"
     "  corvane [FOLDER]          open the window at FOLDER\n"
     "  corvane --preview [--recursive|--no-recursive] FOLDER\n"
     "                            print what a run would do, renaming nothing\n"
     "  corvane --run [--recursive|--no-recursive] FOLDER\n"
     "                            rename the files; the log lines are printed and added to the log "
     "file\n"
     "  corvane --undo            take the last run back, as the Undo button does\n"
     "  corvane --help            this help\n"
     "  corvane --version         the program's version\n"
     "--recursive takes the subfolders too, --no-recursive the folder alone; without either, as\n"
     "the window's box says. The naming options come from the window's settings file, which is\n"
     "never changed.\n"
     "Exit status: 0 done, 1 some file could not be renamed, 2 a failure ended the work or bad\n"
     "usage."},                                                  // 64
    {"неизвестный параметр: %1", "unknown option: %1"},          // 65
    {"лишний аргумент: %1", "unexpected argument: %1"},          // 66
    {"не указан каталог", "no folder given"},                    // 67
    {"Справка: corvane --help", "Try: corvane --help"},          // 68
    {"не каталог: %1", "not a folder: %1"},                      // 69
    {"Нечего отменять", "Nothing to undo"},                      // 70
    {"Не удалось прочитать", "Cannot read"},                     // 71
    {"не читается: пропускается", "unreadable: passed over"},    // 72
    {"пропускать нечитаемые &файлы", "skip unreadable &files"},  // 73
    {"однобайтовый текст т&эгов", "single-&byte tag text"},      // 74
    {"автоматически", "automatic"},                              // 75
    {"; запуск прервётся на [%1]", "; the run ends at [%1]"},    // 76
    {"нет дисплея для окна (DISPLAY и WAYLAND_DISPLAY пусты); без окна: corvane --help",
     "no display for the window (DISPLAY and WAYLAND_DISPLAY are empty); without one: "
     "corvane --help"},  // 77
}};

// The converted texts, with the language as the first index and the id as the second. The
// constructor converts all 78 ids in both languages, 156 strings, so that Text can return a
// reference instead of building a string on each call.
struct Table {
  std::array<std::array<std::string, kTextCount>, 2> rows;
  Table() {
    for (int id = 0; id < kTextCount; ++id) {
      // Row 0 has to be Russian and row 1 English, since Text picks the row by these numbers.
      rows[0][id] = platform::Utf8ToCp1251(kEntries[id].russian);
      rows[1][id] = platform::Utf8ToCp1251(kEntries[id].english);
    }
  }
};

}  // namespace

// Only the language is checked here: 1 selects row 1, and 0, 2 or -1 all select row 0, so an
// unknown language still yields a text. The id indexes the array directly and must lie between 0
// and kTextCount - 1; a number cast to TextId gets no check on the way.
const std::string& Text(int language, TextId id) {
  // Built on the first call, and by one thread only even if several arrive together, as the
  // language guarantees for local statics. It is never changed afterwards, so the returned
  // references stay valid until static objects are destroyed at exit.
  static const Table table;
  return table.rows[language == 1 ? 1 : 0][static_cast<int>(id)];
}

// Outcomes 0 to 9 are found by adding to the row's first id: 3 gives 52 + 3 = 55. From 10 on, the
// rest after subtracting 10 is an index into kLaterOutcomeTexts: 10 gives index 0 and so id 72.
// The subtraction cannot wrap, because it happens only when the number is at least 10.
TextId OutcomeText(std::size_t outcome) {
  // The minimum holds an outcome past the end to the last later text: 15 gives 5, cut to 0, so it
  // reads as unreadable instead of reaching outside the array. A negative number converted to
  // size_t becomes huge and ends there too.
  return outcome < kOutcomeTexts ? static_cast<TextId>(TxtOutcomeFirst + static_cast<int>(outcome))
                                 : kLaterOutcomeTexts[std::min(outcome - kOutcomeTexts,
                                                               std::size(kLaterOutcomeTexts) - 1)];
}

}  // namespace corvane

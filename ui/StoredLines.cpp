#include "ui/StoredLines.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <optional>
#include <sstream>

#include "ui/DirectoryListBox.h"

#include "store/SettingsFile.h"
#include "ui/ScreenText.h"
#include "ui_MainFrm.h"

namespace corvane {
namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t kClassicLines = 11;  // the lines every version writes
constexpr int kDesignPage = 281;           // the panes' sizes at design time
constexpr int kDesignLog = 57;
constexpr int kDesignFiles = 280;

// A row of the table: a flag line names its check box; any other line has its own rules.
struct Row {
  QCheckBox* Ui::TMainForm::*box = nullptr;
  void (*apply)(StoredWindow, const Lines& lines, const std::string& line) = nullptr;
  std::string (*text)(StoredWindow) = nullptr;
};

QString FolderOf(const QByteArray& diskBytes) {
  return DirectoryListBox::ScreenName(diskBytes);
}

// As the folder tree keeps a folder: absolute, no empty, "." or ".." name, no trailing slash.
bool IsCleanFolder(const QByteArray& bytes) {
  if (bytes == "/")
    return true;
  if (!bytes.startsWith('/') || bytes.endsWith('/'))
    return false;
  for (const QByteArray& name : bytes.mid(1).split('/')) {
    if (name.isEmpty() || name == "." || name == "..")
      return false;
  }
  return true;
}

// Line 13 names the folder exactly; it is used when line 2 still names that folder (a line 2
// edited by hand wins).
std::optional<QByteArray> ExactFolder(const Lines& lines) {
  if (lines.size() <= store::kFolderBytesLine)
    return std::nullopt;
  const QByteArray bytes =
      QByteArray::fromPercentEncoding(QByteArray::fromStdString(lines[store::kFolderBytesLine]));
  if (!IsCleanFolder(bytes) || AnsiText(FolderOf(bytes)) != lines[store::kFolderLine])
    return std::nullopt;
  return bytes;
}

void ApplyDrive(StoredWindow w, const Lines&, const std::string& line) {
  if (!line.empty())
    w.ui.DriveComboBox->SetDrive(ScreenText(line.substr(0, 1)).front());
}

void ApplyFolder(StoredWindow w, const Lines& lines, const std::string& line) {
  if (const auto exact = ExactFolder(lines);
      exact && w.ui.DirectoryListBox->SetDiskDirectory(*exact))
    return;
  w.ui.DirectoryListBox->SetDirectory(ScreenText(line));
}

void ApplyLanguage(StoredWindow w, const Lines&, const std::string& line) {
  w.options.Language = store::SettingsLanguage(line);
}

void ApplyTagIndex(StoredWindow w, const Lines&, const std::string& line) {
  // An index past the items leaves none selected, and currentIndex() then reads -1.
  w.ui.TagComboBox->setCurrentIndex(store::SettingsTagIndex(line));
}

// Place and size, then the splitters: "x y width height page log tree files". A line that
// does not hold eight fitting numbers, or a place off every screen, changes nothing. Each
// number is held within the largest widget size, so that no edge of the place overflows.
void ApplyWindow(StoredWindow w, const Lines&, const std::string& line) {
  const QList<QByteArray> fields = QByteArray::fromStdString(line).split(' ');
  if (fields.size() != 8)
    return;
  std::array<int, 8> v{};
  for (std::size_t i = 0; i < v.size(); ++i) {
    const auto value = store::StrToInt(fields[static_cast<qsizetype>(i)].toStdString());
    if (!value || (i >= 2 && *value <= 30))  // no pane at 30 pixels or less, as the splitters
      return;
    v[i] = std::clamp(*value, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  const QRect place(v[0], v[1], v[2], v[3]);
  bool onScreen = false;
  for (const QScreen* screen : QGuiApplication::screens())
    onScreen = onScreen || screen->availableGeometry().intersects(place);
  if (!onScreen)
    return;
  w.window.resize(place.size());
  w.window.move(place.topLeft());
  w.window.layout()->activate();
  w.ui.ProtoSplitter->setSizes({v[4], v[5]});
  w.ui.FileSplitter->setSizes({v[6], v[7]});
}

std::string DriveText(StoredWindow w) {
  const std::string drive = AnsiText(w.ui.DriveComboBox->Drive());
  return store::DriveSettingsLine(drive.empty() ? '\0' : drive.front());
}

std::string FolderText(StoredWindow w) {
  return store::FolderSettingsLine(AnsiText(w.ui.DirectoryListBox->Directory()));
}

std::string LanguageText(StoredWindow w) {
  return std::to_string(w.options.Language);
}

std::string TagIndexText(StoredWindow w) {
  return std::to_string(w.ui.TagComboBox->currentIndex());
}

// Checked by exactly "1", unlike the other flags.
void ApplyId3v24(StoredWindow w, const Lines&, const std::string& line) {
  w.ui.Id3v24CheckBox->setChecked(store::SettingsId3v24(line));
}

std::string Id3v24Text(StoredWindow w) {
  return w.ui.Id3v24CheckBox->isChecked() ? "1" : "";
}

void ApplySingleByteText(StoredWindow w, const Lines&, const std::string& line) {
  w.ui.SingleByteComboBox->setCurrentIndex(store::SettingsSingleByteText(line));
}

std::string SingleByteTextText(StoredWindow w) {
  const int index = w.ui.SingleByteComboBox->currentIndex();
  return index == 1 || index == 2 ? std::to_string(index) : "";
}

// Typed into the edit, the pattern raises its own change, as a user's keys do.
void ApplyPattern(StoredWindow w, const Lines&, const std::string& line) {
  w.ui.PatternEdit->setText(QString::fromStdString(store::SettingsPattern(line)));
}

std::string PatternText(StoredWindow w) {
  return store::PatternSettingsLine(w.ui.PatternEdit->text().toStdString());
}

void ApplySkipUnreadable(StoredWindow w, const Lines&, const std::string& line) {
  w.ui.SkipUnreadableCheckBox->setChecked(store::SettingsSkipUnreadable(line));
}

std::string SkipUnreadableText(StoredWindow w) {
  return w.ui.SkipUnreadableCheckBox->isChecked() ? "1" : "";
}

// Needed only when line 2 does not lead back to the folder (a name Windows-1251 lacks).
std::string FolderBytesText(StoredWindow w) {
  const QByteArray disk = w.ui.DirectoryListBox->DiskDirectory();
  const std::string line2 = FolderText(w);
  if (QFile::encodeName(ScreenText(line2)) == disk)
    return "";
  return disk.toPercentEncoding("/").toStdString();
}

// Needed only when the window is not where and as it opens by design.
std::string WindowText(StoredWindow w) {
  const QRect place(w.window.pos(), w.window.size());
  const QList<int> page = w.ui.ProtoSplitter->sizes();
  const QList<int> tree = w.ui.FileSplitter->sizes();
  if (place == w.designPlace && page == QList<int>{kDesignPage, kDesignLog} &&
      tree.value(1) == kDesignFiles)
    return "";
  std::ostringstream out;
  out << place.x() << ' ' << place.y() << ' ' << place.width() << ' ' << place.height() << ' '
      << page.value(0) << ' ' << page.value(1) << ' ' << tree.value(0) << ' ' << tree.value(1);
  return out.str();
}

void ApplyPreview(StoredWindow w, const Lines&, const std::string& line) {
  w.preview = PreviewLayout::FromLine(line);
}

std::string PreviewText(StoredWindow w) {
  return w.preview.Line();
}

using UiForm = Ui::TMainForm;
const std::array<Row, store::kAllSettingsLines> kRows = {{
    {nullptr, ApplyDrive, DriveText},
    {nullptr, ApplyFolder, FolderText},
    {&UiForm::NumCheckBox},
    {&UiForm::AddAuthorCheckBox},
    {&UiForm::CaseCheckBox},
    {&UiForm::RecurseCheckBox},
    {&UiForm::ShotNameCheckBox},
    {&UiForm::SubDirCheckBox},
    {nullptr, ApplyLanguage, LanguageText},
    {&UiForm::TagNumCheckBox},
    {nullptr, ApplyTagIndex, TagIndexText},
    {nullptr, ApplyId3v24, Id3v24Text},
    {nullptr, nullptr, FolderBytesText},  // read with line 2
    {nullptr, ApplyWindow, WindowText},
    {nullptr, ApplySingleByteText, SingleByteTextText},
    {nullptr, ApplyPattern, PatternText},
    {nullptr, ApplySkipUnreadable, SkipUnreadableText},
    {nullptr, ApplyPreview, PreviewText},
}};

}  // namespace

void ApplyStoredLines(StoredWindow target, const Lines& lines) {
  for (std::size_t i = 0; i < lines.size() && i < kRows.size(); ++i) {
    const Row& row = kRows[i];
    if (row.box)
      (target.ui.*row.box)->setChecked(store::SettingsFlag(lines[i]));
    else if (row.apply)
      row.apply(target, lines, lines[i]);
  }
}

Lines StoredLines(StoredWindow source) {
  Lines lines;
  for (const Row& row : kRows)
    lines.push_back(row.box ? store::FlagSettingsLine((source.ui.*row.box)->isChecked())
                            : row.text(source));
  while (lines.size() > kClassicLines && lines.back().empty())
    lines.pop_back();
  return lines;
}

}  // namespace corvane

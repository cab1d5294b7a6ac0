#pragma once

// A shown window pointed at a temporary folder of generated MP3 files, and the moves a user
// makes on the processing page.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <filesystem>
#include <string>

#include "FormProbe.h"
#include "tests/support/Id3Fixture.h"
#include "ui/DirectoryListBox.h"

namespace corvane::test {

struct FolderFixture {
  TempDir music;
  FormFixture window;
  TMainForm& form = window.form;

  // Once the start's look at the journal has ended, so that the next end a test waits for is
  // that of its own work.
  FolderFixture() {
    QSignalSpy started(&form, &TMainForm::workEnded);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
      qFatal("window not exposed");
    if (started.isEmpty() && !started.wait(20000))
      qFatal("the start's work did not end");
  }
  QString MusicPath() const { return QString::fromStdString(music.Path().string()); }
  void Add(const std::string& name, const Bytes& bytes) const {
    WriteFile(music.Path() / name, bytes);
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(music.Path() / name);
  }
  void OpenMusic() {
    Control<DirectoryListBox>(form, "DirectoryListBox")->SetDirectory(MusicPath());
  }
  QListWidget* List() { return Control<QListWidget>(form, "CheckListBox"); }
  QPushButton* Process() { return Control<QPushButton>(form, "ProcessBitBtn"); }
  QString Status() { return CaptionOf(form, "FieldPanel"); }
  // Clicks Process and waits until the run has ended and the window shows its outcome.
  void ClickProcess() {
    QSignalSpy ended(&form, &TMainForm::workEnded);
    QTest::mouseClick(Process(), Qt::LeftButton);
    if (!ended.wait(20000))
      qFatal("the run did not end");
  }
  // Sets a mode box as a click does, whatever its state.
  void SetBox(const char* name, bool checked) {
    auto* box = Control<QCheckBox>(form, name);
    if (box->isChecked() != checked)
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
  }
  void ListMode() {
    SetBox("RecurseCheckBox", false);
    SetBox("AllCheckBox", false);
  }
  QStringList Names() {
    QStringList names;
    for (int row = 0; row < List()->count(); ++row)
      names << List()->item(row)->text();
    return names;
  }
  // A click on the check indicator of `row`, as a user toggles its mark.
  void ClickMark(int row) {
    QListWidget* list = List();
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualItemRect(list->item(row));
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
  }
  int Row(const QString& name) {
    const auto found = List()->findItems(name, Qt::MatchExactly);
    if (found.size() != 1)
      qFatal("no single row %s", qPrintable(name));
    return List()->row(found.front());
  }
  QStringList LogLines() { return LinesOf(form); }
  static QStringList LinesOf(QWidget& form) { return LogPaneLines(form); }
};

}  // namespace corvane::test

#pragma once

// Finds the window's controls by their names and reads their captions, whatever their kind.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "ui/MainFrm.h"
#include "ui/Panel.h"

namespace corvane::test {

template <class T = QWidget>
T* Control(QWidget& form, const char* name) {
  T* control = form.objectName() == QLatin1String(name)
                   ? qobject_cast<T*>(&form)
                   : form.findChild<T*>(QString::fromLatin1(name));
  if (!control)
    qFatal("no control %s of the asked kind", name);
  return control;
}

inline QString CaptionOf(QWidget& form, const char* name) {
  if (form.objectName() == QLatin1String(name))
    return form.windowTitle();
  QWidget* control = Control(form, name);
  if (auto* button = qobject_cast<QAbstractButton*>(control))
    return button->text();
  if (auto* label = qobject_cast<QLabel*>(control))
    return label->text();
  if (auto* group = qobject_cast<QGroupBox*>(control))
    return group->title();
  if (auto* panel = qobject_cast<Panel*>(control))
    return panel->text();
  auto* pages = Control<QTabWidget>(form, "PageControl");
  const int page = pages->indexOf(control);
  if (page >= 0)
    return pages->tabText(page);
  qFatal("control %s has no caption", name);
}

// The lines the log pane shows, oldest first.
inline QStringList LogPaneLines(QWidget& form) {
  const QAbstractItemModel* log = Control<QListView>(form, "ProtoListBox")->model();
  QStringList lines;
  for (int row = 0; row < log->rowCount(); ++row)
    lines << log->index(row, 0).data().toString();
  return lines;
}

// Whether the log pane shows its newest line whole.
inline bool NewestLogLineShown(QWidget& form) {
  auto* log = Control<QListView>(form, "ProtoListBox");
  QApplication::processEvents();  // the scroll is laid out
  const int count = log->model()->rowCount();
  return count > 0 &&
         log->viewport()->rect().contains(log->visualRect(log->model()->index(count - 1, 0)));
}

// Switches the window to `language` (0 Russian, 1 English) as a user does: a click on LangPanel.
inline void SwitchLanguage(TMainForm& form, int language) {
  if (form.Options().Language == language)
    return;
  auto* pages = Control<QTabWidget>(form, "PageControl");
  QWidget* page = pages->currentWidget();
  pages->setCurrentWidget(Control(form, "SetupTabSheet"));
  QTest::mouseClick(Control(form, "LangPanel"), Qt::LeftButton);
  pages->setCurrentWidget(page);
  if (form.Options().Language != language)
    qFatal("LangPanel did not switch to language %d", language);
}

// A window whose side files live in a fresh temporary folder.
struct FormFixture {
  QTemporaryDir side;
  TMainForm form{side.path()};
};

}  // namespace corvane::test

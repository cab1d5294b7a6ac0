#pragma once

// The window's settings and log files in a test's own folder: written before the window
// starts, read back after it closes.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "ui/MainFrm.h"

namespace corvane::test {

// A file of the window's state folder, named after the executable: SideFile(form, ".ini") is
// the settings file.
inline QString SideFile(const TMainForm& form, const QString& extension) {
  const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return QFile::decodeName(form.Files().StateFolder.c_str()) + name + extension;
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}

// A null array when the file is missing.
inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QByteArray bytes = file.readAll();
  return bytes.isNull() ? QByteArray("") : bytes;
}

// Shows the window and lets its first show and first activation run.
[[nodiscard]] inline bool Start(TMainForm& form) {
  form.show();
  if (!QTest::qWaitForWindowExposed(&form))
    return false;
  QTest::qWait(0);
  QApplication::processEvents();
  return true;
}

}  // namespace corvane::test

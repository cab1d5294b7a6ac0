/*
 * Turns a left-button release inside the label, or a press of Space, Return or Enter, into one
 * clicked() signal.
 */
#include "ui/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/Accessible.h"

namespace corvane {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
  InstallAccessibleControls();
  setFocusPolicy(Qt::TabFocus);
}

void LinkLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  PaintFocusFrame(*this, rect());
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A release after dragging off the label emits nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) {
    QLabel::keyPressEvent(event);
    return;
  }
  // A held key clicks once: its repeats end here without a signal.
  if (!event->isAutoRepeat())
    click();
}

}  // namespace corvane

#include "ui/Panel.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <utility>

#include "ui/Accessible.h"

namespace corvane {

Panel::Panel(QWidget* parent) : QFrame(parent) {
  InstallAccessibleControls();
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
}

void Panel::setText(const QString& text) {
  if (text == text_)
    return;
  text_ = text;
  update();
  // The caption is the accessible name: a screen reader hears the new status or language.
  if (accessibleName().isEmpty()) {
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
}

void Panel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void Panel::SetBevel(Bevel bevel) {
  if (bevel == Bevel::None) {
    setFrameShape(QFrame::NoFrame);
    return;
  }
  setFrameShape(QFrame::Panel);
  setFrameShadow(bevel == Bevel::Raised ? QFrame::Raised : QFrame::Sunken);
}

Panel::Bevel Panel::GetBevel() const {
  if (frameShape() == QFrame::NoFrame)
    return Bevel::None;
  return frameShadow() == QFrame::Sunken ? Bevel::Lowered : Bevel::Raised;
}

void Panel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (text_.isEmpty())
    return;
  QPainter painter(this);
  // A left-aligned caption keeps a small gap from the bevel, as a panel's caption does.
  const QRect area = contentsRect().adjusted(2, 0, -2, 0);
  style()->drawItemText(&painter, area, static_cast<int>(alignment_), palette(), isEnabled(), text_,
                        QPalette::WindowText);
}

void Panel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  emit resized();
}

PanelButton::PanelButton(QWidget* parent) : Panel(parent) {
  setFocusPolicy(Qt::TabFocus);
}

void PanelButton::click() {
  emit mouseDown(Qt::LeftButton);
  emit clicked();
  emit mouseUp(Qt::LeftButton);
}

void PanelButton::paintEvent(QPaintEvent* event) {
  Panel::paintEvent(event);
  PaintFocusFrame(*this, contentsRect());
}

void PanelButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    leftDown_ = true;
  emit mouseDown(event->button());
}

void PanelButton::mouseReleaseEvent(QMouseEvent* event) {
  // The click comes before the mouse-up, so the panel still looks pressed while it runs.
  if (event->button() == Qt::LeftButton && leftDown_) {
    leftDown_ = false;
    if (rect().contains(event->position().toPoint()))
      emit clicked();
  }
  emit mouseUp(event->button());
}

void PanelButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
      if (!event->isAutoRepeat() && !spaceDown_) {
        spaceDown_ = true;
        emit mouseDown(Qt::LeftButton);
      }
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!event->isAutoRepeat())
        click();
      return;
    default:
      Panel::keyPressEvent(event);
  }
}

void PanelButton::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
    Panel::keyReleaseEvent(event);
    return;
  }
  if (std::exchange(spaceDown_, false)) {
    emit clicked();
    emit mouseUp(Qt::LeftButton);
  }
}

// A held Space that loses the panel is let go without a click, as a mouse dragged off it.
void PanelButton::CancelKeyDown() {
  if (std::exchange(spaceDown_, false))
    emit mouseUp(Qt::LeftButton);
}

void PanelButton::focusOutEvent(QFocusEvent* event) {
  CancelKeyDown();
  Panel::focusOutEvent(event);
}

void PanelButton::hideEvent(QHideEvent* event) {
  CancelKeyDown();
  Panel::hideEvent(event);
}

}  // namespace corvane

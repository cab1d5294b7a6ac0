#include "ui/Panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace corvane {

Panel::Panel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
}

void Panel::setText(const QString& text) {
  if (text == text_)
    return;
  text_ = text;
  update();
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

PanelButton::PanelButton(QWidget* parent) : Panel(parent) {}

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

}  // namespace corvane

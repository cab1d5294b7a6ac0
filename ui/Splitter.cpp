/*
 * Replaces the stock handle dragging: a press stores where in the handle it was grabbed, and each
 * move or the release turns the mouse position into a size for the pane behind the handle, which
 * Accepts must allow before the handle moves. Separately, a two-pane splitter can rescale its
 * panes when it is resized.
 */
#include "ui/Splitter.h"

#include <QMouseEvent>
#include <cmath>

namespace corvane {

Splitter::Splitter(QWidget* parent) : QSplitter(parent) {
  setChildrenCollapsible(false);
}

Splitter::Splitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
  setChildrenCollapsible(false);
}

QSplitterHandle* Splitter::createHandle() {
  return new SplitterHandle(orientation(), this);
}

void Splitter::resizeEvent(QResizeEvent* event) {
  // Read before the base class lays the panes out anew, which would lose the old shares.
  const QList<int> before = sizes();
  QSplitter::resizeEvent(event);
  if (!keepShares_ || before.size() != 2)
    return;
  const QList<int> now = sizes();
  const int oldTotal = before[0] + before[1], total = now[0] + now[1];
  if (oldTotal <= 0 || total == oldTotal)
    return;
  // Panes of 300 and 100 grown to a total of 600 become 450 and 150; the second takes the
  // remainder, so rounding loses no pixel.
  const int first = static_cast<int>(std::lround(double(before[0]) * total / oldTotal));
  setSizes({first, total - first});
}

SplitterHandle::SplitterHandle(Qt::Orientation orientation, Splitter* parent)
    : QSplitterHandle(orientation, parent), splitter_(parent) {}

int SplitterHandle::Pick(QPoint point) const {
  return orientation() == Qt::Horizontal ? point.x() : point.y();
}

void SplitterHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  dragging_ = true;
  grabOffset_ = Pick(event->position().toPoint());
}

void SplitterHandle::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton))
    MoveTo(event->globalPosition());
}

void SplitterHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton)
    return;
  MoveTo(event->globalPosition());
  dragging_ = false;
}

void SplitterHandle::MoveTo(QPointF globalPosition) {
  const int index = splitter_->indexOf(this);
  QWidget* pane = splitter_->widget(index);
  if (!pane)
    return;
  const int position = Pick(splitter_->mapFromGlobal(globalPosition.toPoint())) - grabOffset_;
  const QRect paneRect = pane->geometry();
  // QRect's bottom right is the last pixel inside, hence the 1. With a far edge of 300, position
  // 180 and a handle of 5, the pane gets 115.
  const int farEdge = Pick(paneRect.bottomRight()) + 1;
  const int newSize = farEdge - position - splitter_->handleWidth();
  // A refused size leaves the handle where it was, as the window's rule wants.
  if (splitter_->Accepts(newSize))
    moveSplitter(position);
}

}  // namespace corvane

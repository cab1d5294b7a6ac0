#pragma once

#include <QRect>

class QWidget;

namespace corvane {

// Makes the window's own painted controls known to assistive technology: a panel exposes its
// caption, a panel-button is a button and a link label a link, each named by its caption and
// pressed by its action as by a click. Called by their constructors; installs once.
void InstallAccessibleControls();

// Paints the keyboard focus frame of the widget's style over `area` while `widget` has the focus.
void PaintFocusFrame(QWidget& widget, const QRect& area);

}  // namespace corvane

#include "ui/Accessible.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <mutex>

#include "ui/LinkLabel.h"
#include "ui/Panel.h"

namespace corvane {
namespace {

// A name set on the widget wins over its caption, as for Qt's own controls.
QString NameOr(const QWidget* widget, const QString& caption) {
  const QString name = widget->accessibleName();
  return name.isEmpty() ? caption : name;
}

// A panel is read as its caption: a text when it holds no controls (the path), otherwise a
// pane named by its caption (the file panel's status text).
class PanelAccessible : public QAccessibleWidget {
 public:
  explicit PanelAccessible(Panel* panel) : QAccessibleWidget(panel) {}

  QAccessible::Role role() const override {
    const bool holdsControls =
        !widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
    return holdsControls ? QAccessible::Pane : QAccessible::StaticText;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name)
      return NameOr(widget(), static_cast<const Panel*>(widget())->text());
    return QAccessibleWidget::text(t);
  }
};

// The actions of a pressable control: its press first while it is enabled (a disabled control
// ignores a click too, and Qt's buttons offer none then), then what every widget offers.
class PressableAccessible : public QAccessibleWidget {
 public:
  using QAccessibleWidget::QAccessibleWidget;

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled())
      names.prepend(pressAction());
    return names;
  }
  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == pressAction())
      return {QStringLiteral("Space"), QStringLiteral("Return")};
    return QAccessibleWidget::keyBindingsForAction(action);
  }
  void doAction(const QString& action) override {
    if (action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    if (widget()->isEnabled())
      Press();
  }

 protected:
  virtual void Press() = 0;
};

class PanelButtonAccessible : public PressableAccessible {
 public:
  explicit PanelButtonAccessible(PanelButton* button)
      : PressableAccessible(button, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name)
      return NameOr(widget(), Button()->text());
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = Button()->GetBevel() == Panel::Bevel::Lowered;
    return state;
  }

 protected:
  void Press() override { Button()->click(); }

 private:
  PanelButton* Button() const { return static_cast<PanelButton*>(widget()); }
};

class LinkAccessible : public PressableAccessible {
 public:
  explicit LinkAccessible(LinkLabel* link) : PressableAccessible(link, QAccessible::Link) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name)
      return NameOr(widget(), Link()->text());
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.linked = true;
    return state;
  }

 protected:
  void Press() override { Link()->click(); }

 private:
  LinkLabel* Link() const { return static_cast<LinkLabel*>(widget()); }
};

// Asked once per class of an object's ancestry, most derived first, until one answers; a
// subclass of these controls is therefore served as they are.
QAccessibleInterface* ControlFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(PanelButton::staticMetaObject.className()))
    return new PanelButtonAccessible(static_cast<PanelButton*>(object));
  if (className == QLatin1String(Panel::staticMetaObject.className()))
    return new PanelAccessible(static_cast<Panel*>(object));
  if (className == QLatin1String(LinkLabel::staticMetaObject.className()))
    return new LinkAccessible(static_cast<LinkLabel*>(object));
  return nullptr;
}

}  // namespace

void InstallAccessibleControls() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(ControlFactory); });
}

void PaintFocusFrame(QWidget& widget, const QRect& area) {
  if (!widget.hasFocus())
    return;
  QStyleOptionFocusRect option;
  option.initFrom(&widget);
  option.rect = area;
  option.backgroundColor = widget.palette().color(widget.backgroundRole());
  QPainter painter(&widget);
  widget.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &widget);
}

}  // namespace corvane

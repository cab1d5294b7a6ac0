/*
 * Lays out the options page in dependent steps: captions take their natural width first, then the
 * second column, the group box, the pattern row and the panels are placed from the edges just
 * measured. Positions start from fixed design values, not from where the widgets stand now, so a
 * repeated call does not add the same shift twice.
 */
#include "ui/SetupPageFit.h"

#include <algorithm>
#include <initializer_list>

#include "ui/Panel.h"
#include "ui_MainFrm.h"

namespace corvane {
namespace {

constexpr int kGap = 8;
// The original places, which the page keeps wherever the captions leave room.
constexpr int kSecondColumn = 144;
constexpr int kTagComboLeft = 152;
constexpr int kDirExampleLeft = 106;
constexpr int kGroupWidth = 297;
constexpr int kPanelLeft = 305;
constexpr int kPanelWidth = 97;
constexpr int kSkipTop = 218;
constexpr int kSingleByteWidth = 131;

int Right(const QWidget* w) {
  return w->x() + w->width();
}

int Bottom(const QWidget* w) {
  return w->y() + w->height();
}

}  // namespace

void FitSetupPage(Ui::TMainForm& ui) {
  // Must come first: the right edges measured below depend on these widths.
  for (QWidget* w : std::initializer_list<QWidget*>{
           ui.TagLabel, ui.NumCheckBox, ui.TagNumCheckBox, ui.AddAuthorCheckBox, ui.SubDirCheckBox,
           ui.CaseCheckBox, ui.Id3v24CheckBox, ui.SkipUnreadableCheckBox, ui.SingleByteLabel})
    w->resize(w->sizeHint().width(), w->height());

  // Both check boxes of the second column share this left edge; a NumCheckBox that ends at 150
  // moves it from 144 to 158.
  const int column =
      std::max({kSecondColumn, Right(ui.NumCheckBox) + kGap, Right(ui.AddAuthorCheckBox) + kGap});
  ui.TagNumCheckBox->move(column, ui.TagNumCheckBox->y());
  ui.SubDirCheckBox->move(column, ui.SubDirCheckBox->y());
  ui.TagComboBox->move(std::max(kTagComboLeft, Right(ui.TagLabel) + kGap), ui.TagComboBox->y());

  // The combo box keeps as much room on its right as the label has on its left.
  const int group = std::max({kGroupWidth, Right(ui.TagComboBox) + ui.TagLabel->x(),
                              Right(ui.TagNumCheckBox) + kGap, Right(ui.SubDirCheckBox) + kGap,
                              Right(ui.Id3v24CheckBox) + kGap});
  ui.NameGenGroupBox->resize(group, ui.NameGenGroupBox->height());
  // Zero at the design width; otherwise the example text and all that stands right of the group
  // shift by this much.
  const int grow = group - kGroupWidth;
  ui.ExampleEdit->resize(group - 2 * ui.ExampleEdit->x() + 1, ui.ExampleEdit->height());
  ui.DirExStaticText->move(kDirExampleLeft + grow, ui.DirExStaticText->y());

  // The pattern's row under the group: its caption, the edit, the fields button at the
  // group's right edge.
  const int row = ui.NameGenGroupBox->y() + ui.NameGenGroupBox->height() + kGap / 2;
  const int rowHeight = std::max(ui.PatternEdit->sizeHint().height(), ui.PatternEdit->height());
  ui.PatternLabel->resize(ui.PatternLabel->sizeHint());
  ui.PatternLabel->move(ui.TagLabel->x(), row + (rowHeight - ui.PatternLabel->height()) / 2);
  // The present width is a lower limit, so the button does not shrink again on a later call.
  const int buttonWidth =
      std::max(ui.PatternFieldsButton->width(), ui.PatternFieldsButton->sizeHint().width());
  ui.PatternFieldsButton->setGeometry(Right(ui.NameGenGroupBox) - buttonWidth, row, buttonWidth,
                                      rowHeight);
  const int editLeft = Right(ui.PatternLabel) + kGap;
  ui.PatternEdit->setGeometry(editLeft, row, ui.PatternFieldsButton->x() - kGap / 2 - editLeft,
                              rowHeight);
  // A row at 190 with height 24 leaves this at 218; height 30 pushes it to 224.
  ui.SkipUnreadableCheckBox->move(ui.TagLabel->x(), std::max(kSkipTop, row + rowHeight + kGap / 2));

  // Both panels take the width the longer text needs: 100 pixels of text with a frame of 1 give
  // 110.
  const std::initializer_list<Panel*> panels{ui.LangPanel, ui.ClearLogPanel};
  int panel = kPanelWidth;
  for (const Panel* p : panels)
    panel =
        std::max(panel, p->fontMetrics().horizontalAdvance(p->text()) + 2 * p->frameWidth() + kGap);
  for (Panel* p : panels)
    p->setGeometry(kPanelLeft + grow, p->y(), panel, p->height());

  // The single-byte text choice under the panels: its caption, then the box.
  ui.SingleByteLabel->move(kPanelLeft + grow, Bottom(ui.ClearLogPanel) + kGap + kGap / 2);
  // Placed after the label has moved, because the label's bottom edge sets its top.
  ui.SingleByteComboBox->setGeometry(
      kPanelLeft + grow, Bottom(ui.SingleByteLabel) + kGap / 2,
      std::max(kSingleByteWidth, ui.SingleByteComboBox->sizeHint().width()),
      std::max(ui.SingleByteComboBox->height(), ui.SingleByteComboBox->sizeHint().height()));
}

}  // namespace corvane

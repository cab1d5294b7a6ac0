#include "ui/MainFrm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Directory.h"
#include "store/SettingsFile.h"
#include "ui/ScreenText.h"
#include "ui/SetupPageFit.h"
#include "ui/WindowLifecycle.h"
#include "ui_MainFrm.h"

namespace corvane {
namespace {

constexpr int kClientWidth = 535;
constexpr int kClientHeight = 364;
constexpr int kPageControlHeight = 281;
constexpr int kProtoPanelHeight = 57;
constexpr int kFilePanelWidth = 280;
constexpr int kSmallestPane = 31;
constexpr int kPreviewWidth = 66;  // the run buttons' widths when their captions fit
constexpr int kUndoWidth = 72;
constexpr int kButtonMargins = 12;  // bevel and padding either side of a caption     // the
                                    // splitters' panes stay above 30 pixels

QIcon ApplicationIcon() {
  const QIcon icon = QApplication::windowIcon();
  return icon.isNull() ? QIcon(QStringLiteral(":/icons/corvane.svg")) : icon;
}

void UseColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

// The program looks where the store library says; a given folder (a test's) holds every file.
store::AppFiles LocateFiles(const QString& sideFolder) {
  if (sideFolder.isEmpty())
    return store::LocateAppFiles();
  const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  const std::string folder =
      QFile::encodeName(QDir(sideFolder).absolutePath() + u'/').toStdString();
  const std::string base = QFile::encodeName(name).toStdString();
  return {folder, folder, folder + base + ".ini", folder + base + ".log",
          folder + base + ".journal"};
}

// The first local folder among dropped URLs, as exact disk bytes without a trailing slash;
// empty when there is none.
QByteArray DroppedFolder(const QMimeData* data) {
  if (!data || !data->hasUrls())
    return {};
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile())
      continue;
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (platform::IsValidUtf8(path.toStdString()))
      path = QFile::encodeName(QDir::cleanPath(QString::fromUtf8(path)));
    while (path.size() > 1 && path.endsWith('/'))
      path.chop(1);
    if (path.startsWith('/') && platform::IsFolder(path.toStdString()))
      return path;
  }
  return {};
}

}  // namespace

TMainForm::TMainForm(QString sideFolder, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TMainForm>()), files_(LocateFiles(sideFolder)) {
  ui_->setupUi(this);
  LayOut();
  Wire();
  Guard([this] { FormCreate(); });
}

TMainForm::~TMainForm() {
  controller_.reset();  // the work in hand stops after its file
  Guard([this] { FormDestroy(); });
}

QString TMainForm::Caption(TextId id) const {
  return ScreenText(options_.Language, id);
}

// What the form description cannot say: the file list fills FieldPanel while AbortPanel floats
// above it, the colours, the splitters' first sizes and the window's place.
void TMainForm::LayOut() {
  auto* field = new QVBoxLayout(ui_->FieldPanel);
  field->setContentsMargins(0, 0, 0, 0);  // a layout keeps inside the bevel anyway
  field->addWidget(ui_->CheckListBox);
  ui_->AbortPanel->raise();

  const QPalette& base = palette();
  ui_->FieldPanel->setAutoFillBackground(true);
  UseColour(ui_->FieldPanel, QPalette::Window, base.color(QPalette::Base));
  ui_->AbortPanel->setAutoFillBackground(true);
  UseColour(ui_->AbortPanel, QPalette::Window, Qt::red);
  UseColour(ui_->ProtoListBox, QPalette::Base, base.color(QPalette::Window));
  UseColour(ui_->ExampleEdit, QPalette::Base, base.color(QPalette::Window));

  for (QLabel* label : std::initializer_list<QLabel*>{
           ui_->TagLabel, ui_->ExampleLabel, ui_->NameLabel, ui_->FirmLabel, ui_->AuthorLabel,
           ui_->UrlLabel, ui_->MailLabel})
    label->adjustSize();
  FitSetupPage(*ui_);
  FitRunButtons();
  setTabOrder(ui_->AllCheckBox, ui_->UndoBitBtn);  // Undo ends the mode row, as it stands

  setWindowIcon(ApplicationIcon());
  setAcceptDrops(true);
  resize(kClientWidth, kClientHeight);
  ui_->PageControl->setMinimumHeight(kSmallestPane);
  ui_->ProtoPanel->setMinimumHeight(kSmallestPane);
  ui_->DirPanel->setMinimumWidth(kSmallestPane);
  ui_->FilePanel->setMinimumWidth(kSmallestPane);
  ui_->ProtoSplitter->setStretchFactor(0, 1);
  ui_->ProtoSplitter->setStretchFactor(1, 0);
  ui_->FileSplitter->setStretchFactor(0, 1);
  ui_->FileSplitter->setStretchFactor(1, 0);
  layout()->activate();
  ui_->ProtoSplitter->setSizes({kPageControlHeight, kProtoPanelHeight});
  const int tabWidth = ui_->ProcessTabSheet->width();
  ui_->FileSplitter->setSizes(
      {tabWidth - kFilePanelWidth - ui_->FileSplitter->handleWidth(), kFilePanelWidth});

  if (const QScreen* where = screen())
    move(where->availableGeometry().center() - rect().center());
  designPlace_ = QRect(pos(), size());
}

// The window's event table. FormCreate runs at the end of the constructor, FormResize from
// resizeEvent and FormDestroy from the destructor; the rest are connected here.
void TMainForm::Wire() {
  lifecycle_ =
      new WindowLifecycle(this, {
                                    .Show = [this] { Guard([this] { FormShow(); }); },
                                    .Activate = [this] { Guard([this] { FormActivate(); }); },
                                    .Close = [this] { Guard([this] { FormClose(); }); },
                                });
  for (Splitter* splitter : std::initializer_list<Splitter*>{ui_->ProtoSplitter, ui_->FileSplitter})
    splitter->SetCanResize([this](int newSize) {
      bool accept = false;
      Guard([&] { accept = ProtoSplitterCanResize(newSize); });
      return accept;
    });
  On(ui_->ProcessPanel, &Panel::resized, &TMainForm::ProcessPanelResize);
  On(ui_->RecursePanel, &Panel::resized, &TMainForm::RecursePanelResize);
  On(ui_->DriveComboBox, &DriveComboBox::changed, &TMainForm::DriveComboBoxChange);
  // The drive box shows the volume the folder tree is on, wherever the tree went.
  connect(ui_->DirectoryListBox, &DirectoryListBox::changed, this,
          [this] { ui_->DriveComboBox->Follow(ui_->DirectoryListBox->Directory()); });
  On(ui_->DirectoryListBox, &DirectoryListBox::changed, &TMainForm::RecurseCheckBoxClick);
  On(ui_->RecurseCheckBox, &QCheckBox::toggled, &TMainForm::RecurseCheckBoxClick);
  On(ui_->AllCheckBox, &QCheckBox::toggled, &TMainForm::AllCheckBoxClick);
  On(ui_->CheckListBox, &QListWidget::currentRowChanged, &TMainForm::CheckListBoxClick);
  On(ui_->CheckListBox, &QListWidget::itemChanged, &TMainForm::CheckListBoxClickCheck);
  On(ui_->AbortPanel, &PanelButton::clicked, &TMainForm::AbortPanelClick);
  On(ui_->ProcessBitBtn, &QPushButton::clicked, &TMainForm::ProcessBitBtnClick);
  On(ui_->PreviewBitBtn, &QPushButton::clicked, &TMainForm::PreviewBitBtnClick);
  On(ui_->UndoBitBtn, &QPushButton::clicked, &TMainForm::UndoBitBtnClick);
  On(ui_->ShotNameCheckBox, &QCheckBox::toggled, &TMainForm::ShotNameCheckBoxClick);
  On(ui_->SkipUnreadableCheckBox, &QCheckBox::toggled, &TMainForm::SkipUnreadableCheckBoxClick);
  On(ui_->SingleByteComboBox, &QComboBox::currentIndexChanged,
     &TMainForm::SingleByteComboBoxChange);
  On(ui_->NumCheckBox, &QCheckBox::toggled, &TMainForm::NumCheckBoxClick);
  On(ui_->AddAuthorCheckBox, &QCheckBox::toggled, &TMainForm::AddAuthorCheckBoxClick);
  On(ui_->SubDirCheckBox, &QCheckBox::toggled, &TMainForm::SubDirCheckBoxClick);
  On(ui_->CaseCheckBox, &QCheckBox::toggled, &TMainForm::CaseCheckBoxClick);
  On(ui_->TagNumCheckBox, &QCheckBox::toggled, &TMainForm::CaseCheckBoxClick);
  On(ui_->Id3v24CheckBox, &QCheckBox::toggled, &TMainForm::CaseCheckBoxClick);
  On(ui_->TagComboBox, &QComboBox::activated, &TMainForm::CaseCheckBoxClick);
  On(ui_->PatternEdit, &QLineEdit::textChanged, &TMainForm::PatternEditChange);
  On(ui_->PatternFieldsButton, &QToolButton::clicked, &TMainForm::PatternFieldsButtonClick);
  On(ui_->LangPanel, &PanelButton::clicked, [this] { LangPanelClick(true); });
  On(ui_->ClearLogPanel, &PanelButton::clicked, &TMainForm::ClearLogPanelClick);
  On(ui_->ReadmePanel, &PanelButton::clicked, &TMainForm::ReadmePanelClick);
  On(ui_->UrlLabel, &LinkLabel::clicked, &TMainForm::UrlLabelClick);
  On(ui_->MailLabel, &LinkLabel::clicked, &TMainForm::MailLabelClick);
  for (PanelButton* panel : std::initializer_list<PanelButton*>{
           ui_->AbortPanel, ui_->LangPanel, ui_->ClearLogPanel, ui_->ReadmePanel}) {
    connect(panel, &PanelButton::mouseDown, this, [this, panel](Qt::MouseButton button) {
      Guard([&] { AbortPanelMouseDown(panel, button); });
    });
    connect(panel, &PanelButton::mouseUp, this,
            [this, panel] { Guard([&] { AbortPanelMouseUp(panel); }); });
  }
  ui_->PatternEdit->setMaxLength(static_cast<int>(store::kPatternLimit));
  ShowPatternFields();
  WireFolderPage();
  StartWorker();
  // A press on a row makes it current (and so runs CheckListBoxClick) before its mark toggles.
  ui_->CheckListBox->viewport()->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->CheckListBox->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex row = ui_->CheckListBox->indexAt(at);
    if (row.isValid() && row != ui_->CheckListBox->currentIndex())
      ui_->CheckListBox->setCurrentIndex(row);
  }
  return QWidget::eventFilter(watched, event);
}

// A file manager's drag of a folder: the folder becomes the chosen one.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (activity_.Idle() && !DroppedFolder(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  Guard([&] {
    if (OpenFolder(DroppedFolder(event->mimeData())))
      event->acceptProposedAction();
  });
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Guard([this] { FormResize(); });
}

void TMainForm::FormCreate() {
  ui_->LogoImage->setPixmap(ApplicationIcon().pixmap(ui_->LogoImage->size()));
  ui_->TagComboBox->setCurrentIndex(0);
  ShowAboutTexts();
}

// Until the first show the panes take their design sizes, whatever the pages' first layout
// does; from then on each pane keeps its share of a grown window, so the file list and the
// log grow with it instead of the folder tree and the pages alone.
void TMainForm::ShareRoom() {
  ui_->ProtoSplitter->KeepShares();
  ui_->FileSplitter->KeepShares();
}

void TMainForm::FormResize() {
  ProcessPanelResize();
  RecursePanelResize();
}

bool TMainForm::ProtoSplitterCanResize(int newSize) {
  return newSize > 30;
}

// Preview and Undo take the width their caption needs in the current language (a push
// button's own size hint asks for more than the caption needs); the short-names box beside
// Preview takes only what its caption needs.
void TMainForm::FitRunButtons() {
  const auto fit = [](QPushButton* button, int least) {
    const int caption =
        button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
    button->resize(std::max(least, caption + kButtonMargins), button->height());
  };
  fit(ui_->PreviewBitBtn, kPreviewWidth);
  fit(ui_->UndoBitBtn, kUndoWidth);
  ui_->ShotNameCheckBox->resize(ui_->ShotNameCheckBox->sizeHint().width(),
                                ui_->ShotNameCheckBox->height());
  ProcessPanelResize();
  RecursePanelResize();
}

// Undo keeps to the right edge of the mode row.
void TMainForm::RecursePanelResize() {
  QPushButton* undo = ui_->UndoBitBtn;
  undo->move(ui_->RecursePanel->width() - undo->width() - 2, undo->y());
}

// Preview stands just left of Process.
void TMainForm::ProcessPanelResize() {
  QPushButton* button = ui_->ProcessBitBtn;
  button->move(ui_->ProcessPanel->width() - button->width() - 2, button->y());
  QPushButton* preview = ui_->PreviewBitBtn;
  preview->move(button->x() - preview->width() - 2, preview->y());
}

// A drive that cannot be opened leaves the folder tree where it was; the picker keeps the
// new drive, which the settings file then stores.
void TMainForm::DriveComboBoxChange() {
  ui_->DirectoryListBox->SetDrive(ui_->DriveComboBox->Drive());
}

void TMainForm::AbortPanelMouseDown(Panel* sender, Qt::MouseButton button) {
  if (button == Qt::LeftButton)
    sender->SetBevel(Panel::Bevel::Lowered);
}

void TMainForm::AbortPanelMouseUp(Panel* sender) {
  sender->SetBevel(Panel::Bevel::Raised);
}

}  // namespace corvane

#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/LogSink.h"
#include "engine/NamingOptions.h"
#include "engine/TextTable.h"
#include "store/AppFiles.h"
#include "ui/Activity.h"
#include "ui/FailureDisplay.h"
#include "ui/PreviewDialog.h"
#include "ui/RunController.h"

namespace Ui {
class TMainForm;
}

class QMenu;

namespace corvane {

class ActivityLogModel;
class Panel;
class WindowLifecycle;

// The program's one window. Handlers are named after the control and event they answer and
// bring dependent state up to date by calling one another; Wire() connects them.
class TMainForm : public QWidget {
  Q_OBJECT

 public:
  // `sideFolder` holds the settings, log and read-me files; empty: where the program keeps
  // them (beside the executable, or the per-user folder when installed).
  explicit TMainForm(QString sideFolder = {}, QWidget* parent = nullptr);
  ~TMainForm() override;

  const NamingOptions& Options() const { return options_; }
  // The folder (disk bytes) the first show opens instead of the stored one, as a file
  // manager's "Open with" asks; empty: the stored one.
  void SetStartFolder(const QByteArray& folder) { startFolder_ = folder; }
  // Makes `folder` (disk bytes) the chosen folder, as a folder dropped on the window does;
  // false, changing nothing, when it is no folder or a scan or a run goes.
  bool OpenFolder(const QByteArray& folder);
  const store::AppFiles& Files() const { return files_; }
  // The text of `id` in the current language, for the screen.
  QString Caption(TextId id) const;
  // Appends one Windows-1251 line to the activity log (ProtoListBox).
  void LogLine(const std::string& line);
  // Appends many at once, as a run's batches come: the list takes them in one insertion.
  void AppendLogLines(const LogBatch& lines);
  // The whole activity log (or its newest `newest` lines), oldest line first, in Windows-1251
  // (as LogLine took it).
  std::vector<std::string> LogLines(std::size_t newest = static_cast<std::size_t>(-1)) const;
  // Replaces the activity log by `lines`; an empty list clears it. Shows the newest line.
  void SetLogLines(const std::vector<std::string>& lines);
  void ShowNewestLogLine();
  // Runs, undoes and planning pause after each file, as on a slow disk; for tests.
  void SetPausePerFile(std::chrono::milliseconds pause) { controller_->SetPausePerFile(pause); }

  // Runs one event's work; a failure it raises goes to the failure display and the event
  // loop goes on. Every entry point of the window runs through here.
  template <class F>
  void Guard(F&& work) noexcept;

  // Window (lifecycle and geometry)
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormClose();
  void FormDestroy();
  void FormResize();
  bool ProtoSplitterCanResize(int newSize);
  void ProcessPanelResize();
  void RecursePanelResize();
  void DriveComboBoxChange();
  void AbortPanelMouseDown(Panel* sender, Qt::MouseButton button);
  void AbortPanelMouseUp(Panel* sender);

  // Processing page: folder and file list
  void RecurseCheckBoxClick();
  void AllCheckBoxClick();
  void CheckListBoxClick();
  void CheckListBoxClickCheck();  // a check mark changed, by mouse or key
  void AbortPanelClick();
  void ProcessBitBtnClick();
  void PreviewBitBtnClick();
  void UndoBitBtnClick();
  void ShowFieldText(const QString& text);
  bool ScanFolder(const std::string& folder);  // exact disk bytes

  // Options page
  void ShotNameCheckBoxClick();
  void SkipUnreadableCheckBoxClick();
  void SingleByteComboBoxChange();
  void NumCheckBoxClick();
  void AddAuthorCheckBoxClick();
  void SubDirCheckBoxClick();
  void CaseCheckBoxClick();
  void PatternEditChange();  // every keystroke
  void PatternFieldsButtonClick();
  void ShowPatternFields();
  QMenu* PatternFieldsMenu();

  // Texts; `fromUser` is a click on LangPanel, which switches the language first.
  void LangPanelClick(bool fromUser);
  void ClearLogPanelClick();

  // About page
  void UrlLabelClick();
  void MailLabelClick();
  void ReadmePanelClick();

 signals:
  // A piece of the worker's work (a run, an undo, a preview's plan, the start's settling)
  // has ended and the window shows its outcome.
  void workEnded();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayOut();
  void FitRunButtons();
  void ShareRoom();
  void Wire();
  void ShowAboutTexts();
  void WireFolderPage();  // the guard against a close under a scan or a run
  void ReflectActivity();
  void AfterBusy();
  void EndRun();
  void ScanList();
  void StartWorker();
  RunRequest Request() const;
  void SetUpProgress();
  void BeginWork(bool readsTags);
  void ShowReading(qulonglong filesRead);
  void WorkProgress(qulonglong done, qulonglong planned);
  void ShowSummary(const WorkEnd& end);
  void WorkEnded(const WorkEnd& end);
  void ShowPreview(const SharedPlan& plan);
  void AddListItem(const std::string& diskName) noexcept;
  template <class Sender, class Signal, class Handler>
  void On(Sender* sender, Signal signal, Handler handler);

  std::unique_ptr<Ui::TMainForm> ui_;
  NamingOptions options_;
  Activity activity_;
  std::string runFolder_;  // the folder tree's folder with its slash, as disk bytes
  QPointer<QWidget> focusBeforeWork_;
  QByteArray startFolder_;
  QRect designPlace_;  // where and how large the window opens without a stored place
  PreviewLayout previewLayout_;
  std::unique_ptr<RunController> controller_;  // the run, preview and undo lifecycle
  QLabel* progressLabel_ = nullptr;            // in the status bar: what the work has done so far
  QProgressBar* progressBar_ = nullptr;
  // The end the status bar's summary tells, so that a switch of language tells it again.
  std::optional<WorkEnd> summaryOf_;
  store::AppFiles files_;
  WindowLifecycle* lifecycle_ = nullptr;  // owned by this window
  ActivityLogModel* log_ = nullptr;       // ProtoListBox's lines, owned by it
};

template <class F>
void TMainForm::Guard(F&& work) noexcept {
  try {
    std::forward<F>(work)();
  } catch (const std::exception& failure) {
    ShowFailure(this, failure.what());
  } catch (...) {
    ShowFailure(this, "Unknown failure");
  }
}

template <class Sender, class Signal, class Handler>
void TMainForm::On(Sender* sender, Signal signal, Handler handler) {
  connect(sender, signal, this, [this, handler] {
    Guard([&] {
      if constexpr (std::is_member_function_pointer_v<Handler>)
        (this->*handler)();
      else
        handler();
    });
  });
}

}  // namespace corvane

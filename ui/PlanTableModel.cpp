#include "ui/PlanTableModel.h"

#include <QColor>
#include <QGuiApplication>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/CodePage.h"
#include "ui/ScreenText.h"
#include "ui/WindowTexts.h"

namespace corvane {
namespace {

QString DiskText(std::string_view bytes) {
  return QString::fromStdString(platform::ValidUtf8(bytes));
}

// A folder below the run's folder by its path from there; the run's folder itself is ".".
// Made when asked for, so a deep tree's plan holds no path per folder.
QString RelativeFolder(const RunPlan& plan, std::size_t folder) {
  // Climbs to the folder without a parent, whose own name is not collected, then joins the names
  // in reverse: for c inside b inside the run's folder, up holds c, b and the result is b/c.
  std::vector<std::size_t> up;
  for (std::size_t i = folder; plan.Folders[i].Parent != kNoFolder; i = plan.Folders[i].Parent)
    up.push_back(i);
  std::string below;
  for (auto i = up.rbegin(); i != up.rend(); ++i)
    (below += i == up.rbegin() ? "" : "/") += plan.Folders[*i].Name;
  return below.empty() ? QStringLiteral(".") : DiskText(below);
}

// The run's end first, then the other problems, each kind together, then the rest.
int OutcomeKey(PlannedOutcome outcome) {
  if (outcome == PlannedOutcome::ReadFailure)
    return -1;
  return (PlanTableModel::IsProblem(outcome) ? 0 : 1000) + static_cast<int>(outcome);
}

// Whether disk name `a` sorts before `b` as their screen texts compare (QString's order, by
// UTF-16 code units), without making either text.
bool NameBefore(std::string_view a, std::string_view b) {
  if (!platform::IsValidUtf8(a) || !platform::IsValidUtf8(b))
    return DiskText(a) < DiskText(b);  // each malformed sequence reads as '?'
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (ia == a.end() || ib == b.end())
    return ib != b.end();
  // UTF-8 bytes sort as code points, but UTF-16 puts U+E000..U+FFFF (lead bytes EE, EF)
  // after the characters past U+FFFF (lead bytes F0..F4), which it writes as surrogates.
  const auto lead = [](std::string_view s, std::size_t at) {
    while ((static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
      --at;
    return static_cast<unsigned char>(s[at]);
  };
  const std::size_t at = static_cast<std::size_t>(ia - a.begin());
  const unsigned char la = lead(a, at), lb = lead(b, at);
  if (la >= 0xF0 && (lb == 0xEE || lb == 0xEF))
    return true;
  if (lb >= 0xF0 && (la == 0xEE || la == 0xEF))
    return false;
  return static_cast<unsigned char>(*ia) < static_cast<unsigned char>(*ib);
}

// Eight bytes of a valid UTF-8 name from `from`, big-endian and zero-padded, so that keys
// compare as NameBefore does: EE and EF (lead bytes only) move past F0..F4.
std::uint64_t NameKey(std::string_view name, std::size_t from) {
  std::uint64_t key = 0;
  for (std::size_t i = from; i < from + 8; ++i) {
    unsigned char byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
    if (byte == 0xEE || byte == 0xEF)
      byte += 0xF5 - 0xEE;
    key = key << 8 | byte;
  }
  return key;
}

}  // namespace

PlanTableModel::PlanTableModel(SharedPlan plan, int language, QObject* parent)
    : QAbstractTableModel(parent), plan_(std::move(plan)), language_(language) {
  for (const std::size_t folder : FileOrder(*plan_)) {
    const std::vector<PlannedFile>& files = plan_->Folders[folder].Files;
    if (files.empty())
      continue;
    folderStarts_.push_back({files_, folder});
    for (const PlannedFile& file : files) {
      // The file the run would end at is the one to see first.
      if (file.Outcome() == PlannedOutcome::ReadFailure && failure_ == kNone)
        failure_ = files_;
      renamed_ += file.Outcome() == PlannedOutcome::Renamed;
      outcomes_.push_back(file.Outcome());
      ++files_;
    }
  }
  outcomes_.shrink_to_fit();
  for (std::size_t order = 0, start = 0; order < files_; order += kBucketRows) {
    while (start + 1 < folderStarts_.size() && folderStarts_[start + 1].First <= order)
      ++start;
    buckets_.push_back(static_cast<std::uint32_t>(start));
  }
  leftOut_.assign(files_, false);
  SetPalette(QGuiApplication::palette());
}

std::size_t PlanTableModel::OrderOf(int row) const {
  const auto r = static_cast<std::size_t>(row);
  if (failure_ == kNone || r > failure_)
    return r;
  return r == 0 ? failure_ : r - 1;
}

PlanTableModel::Place PlanTableModel::PlaceOf(std::size_t order) const {
  // Only the folders that meet the order's bucket are searched: a sort asks this twice for
  // every comparison.
  const std::size_t bucket = order / kBucketRows;
  const auto from = folderStarts_.begin() + static_cast<std::ptrdiff_t>(buckets_[bucket]);
  const auto to =
      bucket + 1 < buckets_.size()
          ? folderStarts_.begin() + static_cast<std::ptrdiff_t>(buckets_[bucket + 1] + 1)
          : folderStarts_.end();
  const auto start =
      std::upper_bound(from, to, order,
                       [](std::size_t value, const FolderStart& s) { return value < s.First; }) -
      1;
  return {start->Folder, order - start->First};
}

int PlanTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(files_);
}

int PlanTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant PlanTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const std::size_t order = OrderOf(index.row());
  const PlannedOutcome outcome = outcomes_[order];
  const bool problem = IsProblem(outcome);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case kSortRole: {
      const Place place = PlaceOf(order);
      const PlannedFile& file = FileAt(place);
      switch (index.column()) {
        case FolderColumn:
          return RelativeFolder(*plan_, place.Folder);
        case OldNameColumn:
          return DiskText(file.DiskName());
        case NewNameColumn:
          return DiskText(file.NewDiskName());
        case OutcomeColumn:
          if (role == kSortRole)
            return OutcomeKey(outcome);
          // A tag with a title or an artist that the pattern still names nothing from.
          if (outcome == PlannedOutcome::NothingToName &&
              !(file.Title().empty() && file.Artist().empty()))
            return WindowCaption(language_, WindowText::PatternOutcome);
          return ScreenText(language_, OutcomeText(static_cast<std::size_t>(outcome)));
        default:
          return {};
      }
    }
    case Qt::CheckStateRole:
      if (index.column() != FolderColumn || outcome == PlannedOutcome::ReadFailure)
        return {};
      return leftOut_[order] ? Qt::Unchecked : Qt::Checked;
    case kProblemRole:
      return problem;
    case Qt::BackgroundRole:
      return problem ? QVariant(problemBrush_) : QVariant();
    default:
      return {};
  }
}

bool PlanTableModel::SortsBefore(int left, int right, int column) const {
  if (column == OutcomeColumn)
    return OutcomeKey(outcomes_[OrderOf(left)]) < OutcomeKey(outcomes_[OrderOf(right)]);
  switch (column) {
    case FolderColumn:
      if (folderRanks_.empty()) {
        // Ranked once by their texts: a few thousand folders, against a million rows.
        std::vector<std::pair<QString, std::size_t>> folders;
        for (const FolderStart& start : folderStarts_)
          folders.emplace_back(RelativeFolder(*plan_, start.Folder), start.Folder);
        std::sort(folders.begin(), folders.end());
        folderRanks_.assign(plan_->Folders.size(), 0);
        for (std::size_t i = 0; i < folders.size(); ++i)
          folderRanks_[folders[i].second] = i > 0 && folders[i].first == folders[i - 1].first
                                                ? folderRanks_[folders[i - 1].second]
                                                : i;
      }
      return folderRanks_[PlaceOf(OrderOf(left)).Folder] <
             folderRanks_[PlaceOf(OrderOf(right)).Folder];
    case OldNameColumn:
    case NewNameColumn:
      if (rankedColumn_ != column)
        RankNames(column);
      return nameRanks_[OrderOf(left)] < nameRanks_[OrderOf(right)];
    default:
      return false;
  }
}

// A sort's comparisons would each read two files' names from all over the plan; ranked
// once, mostly by a key read in one pass, they read two numbers. Equal texts share a rank,
// so the sort keeps their run order.
void PlanTableModel::RankNames(int column) const {
  const auto name = [this, column](std::size_t order) {
    const PlannedFile& file = FileAt(PlaceOf(order));
    return column == OldNameColumn ? file.DiskName() : file.NewDiskName();
  };
  struct Keyed {
    std::uint64_t High, Low;
    std::uint32_t Order;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(files_);
  for (const FolderStart& start : folderStarts_) {
    const std::vector<PlannedFile>& files = plan_->Folders[start.Folder].Files;
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::string_view bytes =
          column == OldNameColumn ? files[i].DiskName() : files[i].NewDiskName();
      std::string valid;
      if (!platform::IsValidUtf8(bytes)) {
        valid = platform::ValidUtf8(bytes);  // keyed as shown
        bytes = valid;
      }
      keyed.push_back(
          {NameKey(bytes, 0), NameKey(bytes, 8), static_cast<std::uint32_t>(start.First + i)});
    }
  }
  const auto same = [](const Keyed& a, const Keyed& b) {
    return a.High == b.High && a.Low == b.Low;
  };
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (!same(a, b))
      return a.High != b.High ? a.High < b.High : a.Low < b.Low;
    return NameBefore(name(a.Order), name(b.Order));
  });
  nameRanks_.assign(files_, 0);
  for (std::size_t k = 1; k < keyed.size(); ++k) {
    const bool tie =
        same(keyed[k - 1], keyed[k]) && !NameBefore(name(keyed[k - 1].Order), name(keyed[k].Order));
    nameRanks_[keyed[k].Order] =
        tie ? nameRanks_[keyed[k - 1].Order] : static_cast<std::uint32_t>(k);
  }
  rankedColumn_ = column;
}

// The read failure has no check box: the plan ends at it, and nothing after it was planned.
Qt::ItemFlags PlanTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == FolderColumn && index.row() < rowCount() &&
      outcomes_[OrderOf(index.row())] != PlannedOutcome::ReadFailure)
    flags |= Qt::ItemIsUserCheckable;
  return flags;
}

bool PlanTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
    return false;
  const std::size_t order = OrderOf(index.row());
  const bool out = value.value<Qt::CheckState>() != Qt::Checked;
  if (out == leftOut_[order])
    return true;
  leftOut_[order] = out;
  const bool renamed = outcomes_[order] == PlannedOutcome::Renamed;
  if (out) {
    ++leftOutCount_;
    leftOutRenamed_ += renamed;
  } else {
    --leftOutCount_;
    leftOutRenamed_ -= renamed;
  }
  emit dataChanged(index, index, {Qt::CheckStateRole});
  emit choiceChanged();
  return true;
}

QVariant PlanTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole)
    return {};
  if (orientation == Qt::Vertical)
    return section + 1;
  static constexpr TextId kHeaders[] = {TxtFolderColumn, TxtOldNameColumn, TxtNewNameColumn,
                                        TxtOutcomeColumn};
  return section >= 0 && section < ColumnCount ? ScreenText(language_, kHeaders[section])
                                               : QVariant();
}

QString PlanTableModel::CountsText() const {
  const std::size_t files = files_ - leftOutCount_, renamed = renamed_ - leftOutRenamed_;
  QString text =
      ScreenText(language_, TxtPreviewCounts).arg(files).arg(renamed).arg(files - renamed);
  if (failure_ != kNone) {
    const Place place = PlaceOf(failure_);
    const QString folder = RelativeFolder(*plan_, place.Folder);
    const QString name = DiskText(FileAt(place).DiskName());
    text += WindowCaption(language_, WindowText::RunEndsAt)
                .arg(folder == QLatin1String(".") ? name : folder + QLatin1Char('/') + name);
  }
  return text;
}

SharedPlan PlanTableModel::ChosenPlan() const {
  if (leftOutCount_ == 0)
    return plan_;
  auto chosen = std::make_shared<RunPlan>(*plan_);
  for (std::size_t i = 0; i < folderStarts_.size(); ++i) {
    std::vector<PlannedFile>& files = chosen->Folders[folderStarts_[i].Folder].Files;
    const std::size_t first = folderStarts_[i].First;
    std::vector<PlannedFile> kept;
    kept.reserve(files.size());
    for (std::size_t file = 0; file < files.size(); ++file) {
      if (!leftOut_[first + file]) {
        kept.push_back(std::move(files[file]));
      } else {
        --chosen->Counts[static_cast<std::size_t>(files[file].Outcome())];
        --chosen->FileCount;
      }
    }
    files = std::move(kept);
  }
  return chosen;
}

void PlanTableModel::SetPalette(const QPalette& palette) {
  // Red of the base's own lightness: light pink on a light theme, dark red on a dark one.
  const QColor base = palette.color(QPalette::Base);
  const int lightness = base.lightness();
  problemBrush_ =
      QBrush(QColor::fromHsl(0, 160, lightness > 128 ? lightness - 24 : lightness + 32));
  if (files_ != 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::BackgroundRole});
}

}  // namespace corvane

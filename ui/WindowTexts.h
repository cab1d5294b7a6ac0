#pragma once

#include <QString>

namespace corvane {

// Texts the window alone shows (the preview's filter, progress and the summaries), in both
// languages. They never reach the log or the settings, so they stay out of the engine's table.
enum class WindowText {
  RunEndsAt,     // appended to the preview's counts; %1 the file, relative to the run's folder
  OnlyProblems,  // the preview's filter
  ReadingTags,   // %1 files read so far
  Progress,      // the progress bar's accessible name
  RunSummary,    // %1 renamed of %2 files, %3 not as planned
  UndoSummary,   // %1 taken back of %2
  Stopped,       // %1 files done of %2
  // The name pattern on the options page: its caption, the example's word for a pattern that
  // names nothing, the fields button, and the fields in the order of the button's menu.
  PatternCaption,
  PatternNamesNothing,
  PatternFields,
  PatternNumber,
  PatternArtist,
  PatternTitle,
  PatternAlbum,
  PatternYear,
  PatternDisc,
  PatternFolder,
  PatternPercent,
  PatternOptional,  // what square brackets do
  PatternOutcome,   // the preview's outcome of a file the pattern names nothing for
};

// Language 1 is English, any other value Russian, as the engine's table.
QString WindowCaption(int language, WindowText id);

}  // namespace corvane

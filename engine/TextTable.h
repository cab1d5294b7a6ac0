#pragma once

#include <cstddef>
#include <string>

namespace corvane {

// Index of a text in both rows (Russian, English) of the text table.
enum TextId : int {
  TxtProcess = 0,
  TxtProcessTab = 1,
  TxtAboutTab = 2,
  TxtSetupTab = 3,
  TxtNumbered = 4,
  TxtAddAuthor = 5,
  TxtRecursive = 7,
  TxtExample = 9,
  TxtShortOnly = 10,
  TxtFixCase = 11,
  TxtSwitchLanguage = 12,
  TxtFolderStarted = 16,
  TxtTooLong = 17,
  TxtRenamed = 18,
  TxtRenameFailed = 19,
  TxtNoTag = 20,
  TxtCannotOpen = 21,
  TxtReadmeFile = 23,
  TxtNameGeneration = 24,
  TxtAll = 25,
  TxtClearLog = 26,
  TxtReadThis = 27,
  TxtDirAsAuthor = 28,
  TxtAllSubfolders = 29,
  TxtAllFiles = 30,
  TxtAbort = 31,
  TxtSearching = 32,
  TxtSearchFailed = 33,
  TxtTagOrder = 34,
  TxtTrackFromTags = 35,
  TxtReadId3v24And22 = 36,
  // Undo and the settling of an interrupted run.
  TxtUndoFolder = 37,
  TxtUndone = 38,
  TxtCannotUndo = 39,
  TxtRunSettled = 40,
  TxtJournalSetAside = 41,
  // The window's run: its buttons, progress and preview.
  TxtPreview = 42,
  TxtUndo = 43,
  TxtProgress = 44,  // %1 files done of %2 planned
  TxtPreviewTitle = 45,
  TxtFolderColumn = 46,
  TxtOldNameColumn = 47,
  TxtNewNameColumn = 48,
  TxtOutcomeColumn = 49,
  TxtPreviewCounts = 50,  // %1 files, %2 to rename, %3 not as planned
  TxtClose = 51,
  TxtOutcomeFirst = 52,  // one text per planned outcome, in the order of PlannedOutcome
  TxtPutBack = 62,       // a file left under a temporary name got its own name back
  TxtLeftAs = 63,        // after "cannot rename": the name the file was left under
  // The command line.
  TxtCliHelp = 64,
  TxtCliUnknownOption = 65,  // %1 the option
  TxtCliUnexpected = 66,     // %1 the argument
  TxtCliNoFolder = 67,
  TxtCliSeeHelp = 68,
  TxtCliNotAFolder = 69,  // %1 the path
  TxtCliNothingToUndo = 70,
  // Single-byte tag text and unreadable files.
  TxtCannotRead = 71,         // then " [name]: message"
  TxtOutcomeUnreadable = 72,  // the preview's text for PlannedOutcome::Unreadable
  TxtSkipUnreadable = 73,
  TxtSingleByteText = 74,
  TxtAutomatic = 75,
  TxtCliRunEndsAt = 76,  // after the preview's counts; %1 the file, relative to the folder
  TxtCliNoDisplay = 77,  // the window asked for where there is no display
};

inline constexpr int kOutcomeTexts = 10;
inline constexpr int kTextCount = 78;

// The text id of a planned outcome (PlannedOutcome as a number).
TextId OutcomeText(std::size_t outcome);

// The text of `id` in Windows-1251; language 1 is English, any other value Russian.
const std::string& Text(int language, TextId id);

}  // namespace corvane

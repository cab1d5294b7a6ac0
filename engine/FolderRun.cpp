#include "engine/FolderRun.h"

#include "engine/RunExecute.h"
#include "engine/RunPlan.h"

namespace corvane {

void ProcessFolder(const std::string& folder, bool recursive, const SelectionList* selection,
                   const NamingOptions& options, const LogSink& log) {
  ExecuteRun(PlanRun(folder, recursive, selection, options), options.Language, log);
}

}  // namespace corvane

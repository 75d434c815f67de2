#include "bundle/actions.h"

#include "bundle/presets.h"
#include "bundle/revert.h"
#include "bundle/setup_file.h"

namespace bundle {

base::Reply actionPresets(const base::RawArgs&) {
  return base::replyWith(presets());
}

base::Reply actionRevertPreview(const base::RawArgs&) {
  return base::replyWith(previewRevert());
}

base::Reply actionRevertAll(const base::RawArgs&) {
  return base::replyWith(revertEverything());
}

base::Reply actionExportSetup(const base::RawArgs&, const sys::FileDialog& dialog) {
  const base::Result<std::string> saved = exportSetup(dialog);
  return base::replyWith(saved.value, saved.error);
}

base::Reply actionImportSetup(const base::RawArgs&, const sys::FileDialog& dialog) {
  const base::Result<importPreview> read = importSetup(dialog);
  return base::replyOr(read.value, read.error);
}

}  // namespace bundle

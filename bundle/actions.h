// The page actions that work on the whole set of changes at once: presets, revert-all and setup
// files. The shell hands the setup files their file dialog.
#pragma once

#include "base/action.h"
#include "system/dialog.h"

namespace bundle {

base::Reply actionPresets(const base::RawArgs& raw);
base::Reply actionRevertPreview(const base::RawArgs& raw);
base::Reply actionRevertAll(const base::RawArgs& raw);
base::Reply actionExportSetup(const base::RawArgs& raw, const sys::FileDialog& dialog);
base::Reply actionImportSetup(const base::RawArgs& raw, const sys::FileDialog& dialog);

}  // namespace bundle

// Setup files: the ids of the tweaks that are on, saved to a small JSON file the user picks, and
// read back for the page to offer. Reading one applies nothing.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "system/dialog.h"

namespace bundle {

struct setupFile {
  std::string app;
  std::string version;
  std::string saved;
  std::vector<std::string> tweaks;
};
TESSARUNE_RECORD(setupFile, app, version, saved, tweaks)

struct importPreview {
  std::string path;  // empty when the dialog was cancelled
  std::vector<std::string> tweaks;
};
TESSARUNE_RECORD(importPreview, path, tweaks)

// The file's text for the tweaks on now, in catalogue order.
setupFile currentSetup();
// The catalogue's ids a setup file's text lists, in its order; "that isn't a Tessarune setup
// file" for any other text.
base::Result<std::vector<std::string>> setupTweaks(const std::string& text);

// Every id a setup file's text lists, once each in its order: those of this version's catalogue
// and those it does not know (written by a newer version, or mistyped).
struct setupIds {
  std::vector<std::string> known;
  std::vector<std::string> unknown;
};
base::Result<setupIds> setupIdsOf(const std::string& text);
base::Result<setupIds> readSetupIds(const std::string& path);

// The file's tweak ids as setupTweaks reads them; a read error as it stands.
base::Result<std::vector<std::string>> readSetupFile(const std::string& path);

// Asks where to save (in the dialog the shell hands over) and writes the file: the path, or
// empty when the dialog was cancelled.
base::Result<std::string> exportSetup(const sys::FileDialog& dialog);
base::Result<importPreview> importSetup(const sys::FileDialog& dialog);

}  // namespace bundle

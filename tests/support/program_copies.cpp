#include "tests/support/program_copies.h"

#include <stdexcept>

#include "base/files.h"
#include "tests/support/fixtures.h"
#include "core/program.h"
#include "update/copies.h"

namespace testsupport {

std::string copyImage(long long size, const std::string& version, bool marked) {
  auto idler = base::readFile(base::joinPath(binFolder(), "idler.exe"));
  if (!idler.ok()) throw std::runtime_error("idler.exe: " + idler.error.message());
  std::string tail = marked ? core::copyMarker() : "";
  if (!version.empty())
    tail += " assemblyIdentity version=\"" + version +
            ".0\" processorArchitecture=\"amd64\" name=\"Tessarune\"";
  std::string image = idler.value;
  if (static_cast<long long>(image.size() + tail.size()) < size)
    image.resize(static_cast<size_t>(size) - tail.size(), '\0');
  return image + tail;
}

}  // namespace testsupport

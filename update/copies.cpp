#include "update/copies.h"

#include <filesystem>
#include <system_error>

#include "base/files.h"
#include "base/utf.h"
#include "core/program.h"

namespace update {

namespace {

// Reads digits at pos; the number's text, or nothing when there is no digit there.
std::optional<std::string_view> digitsAt(std::string_view text, size_t& pos) {
  const size_t start = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  if (pos == start) return std::nullopt;
  return text.substr(start, pos - start);
}

bool literalAt(std::string_view text, size_t& pos, std::string_view literal) {
  if (text.substr(pos, literal.size()) != literal) return false;
  pos += literal.size();
  return true;
}

// Matches  version="A.B.C.D" processorArchitecture="amd64" name="Tessarune"  at pos.
std::optional<std::string> identityVersionAt(std::string_view text, size_t pos) {
  std::string version;
  for (int part = 0; part < 4; ++part) {
    auto number = digitsAt(text, pos);
    if (!number) return std::nullopt;
    if (part > 0 && part < 3) version.push_back('.');
    if (part < 3) version.append(*number);
    if (!literalAt(text, pos, part < 3 ? "." : "\"")) return std::nullopt;
  }
  if (!literalAt(text, pos, " processorArchitecture=\"amd64\" name=\"Tessarune\""))
    return std::nullopt;
  return version;
}

}  // namespace

std::optional<std::string> imageVersion(std::string_view bytes) {
  if (bytes.substr(0, 2) != "MZ" || bytes.find(core::copyMarker()) == std::string_view::npos)
    return std::nullopt;
  static constexpr std::string_view lead = "assemblyIdentity version=\"";
  for (size_t at = bytes.find(lead); at != std::string_view::npos; at = bytes.find(lead, at + 1)) {
    if (auto version = identityVersionAt(bytes, at + lead.size())) return version;
  }
  return "1.0.0";
}

std::optional<std::string> tessaruneVersionOf(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path file(base::utf16(path));
  if (!std::filesystem::is_regular_file(file, ec) || ec) return std::nullopt;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || static_cast<long long>(size) < kMinCopySize ||
      static_cast<long long>(size) > kMaxCopySize)
    return std::nullopt;
  auto content = base::readFile(path);
  if (!content.ok()) return std::nullopt;
  return imageVersion(content.value);
}

}  // namespace update

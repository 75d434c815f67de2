#include "core/program.h"

#include <windows.h>

#include "base/handle.h"

namespace core {

namespace {

bool tokenElevated() {
  base::UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size))
    return false;
  return elevation.TokenIsElevated != 0;
}

const bool elevatedFlag = tokenElevated();

}  // namespace

bool elevated() {
  return elevatedFlag;
}

std::string copyMarker() {
  static volatile char separator = '-';
  return std::string("Tessarune ") + separator + " before tweaks";
}

}  // namespace core

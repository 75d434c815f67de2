#include "system/account.h"

#include <windows.h>
#include <sddl.h>

#include <mutex>
#include <vector>

#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"

namespace sys {

namespace {

// Guards the stand-in below.
std::mutex accountGuard;
std::string standIn;

std::string sidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return {};
  std::string out = base::utf8(text);
  LocalFree(text);
  return out;
}

// The running token's user, read once: it never changes for the life of the process.
const std::string& tokenAccount() {
  static const std::string sid = [] {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::string();
    base::UniqueHandle token(raw);
    DWORD size = 0;
    // With no buffer this call only reports the size needed; if that stays 0, one byte is still
    // allocated and the second call decides.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
      return std::string();
    // The SID lies inside buffer, so it has to become text before the lambda returns.
    return sidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
  }();
  return sid;
}

}  // namespace

std::string userAccount() {
  std::lock_guard guard(accountGuard);
  // Copied while the guard is held, so a concurrent actForAccount cannot change the text midway.
  return standIn.empty() ? tokenAccount() : standIn;
}

bool runsAsSystem() {
  return tokenAccount() == "S-1-5-18";
}

bool isTokenAccount(const std::string& sid) {
  return base::equalFold(sid, tokenAccount());
}

std::string accountName(const std::string& sid) {
  PSID raw = nullptr;
  if (!ConvertStringSidToSidW(base::utf16(sid).c_str(), &raw)) return {};
  wchar_t name[256], domain[256];
  // Counted in characters with the terminator; a longer name or domain makes the lookup fail and
  // the result empty.
  DWORD nameSize = 256, domainSize = 256;
  SID_NAME_USE use;
  const BOOL found = LookupAccountSidW(nullptr, raw, name, &nameSize, domain, &domainSize, &use);
  LocalFree(raw);
  if (!found) return {};
  const std::string user = base::utf8(name), where = base::utf8(domain);
  return where.empty() ? user : where + "\\" + user;
}

std::string accountNameOrGone(const std::string& sid) {
  const std::string name = accountName(sid);
  return name.empty() ? "an account no longer on this PC (" + sid + ")" : name;
}

void actForAccount(const std::string& sid) {
  std::lock_guard guard(accountGuard);
  standIn = sid;
}

}  // namespace sys

#include "base/security.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "base/handle.h"
#include "base/utf.h"
#include "base/winerror.h"

namespace base {

namespace {

// Rights that let an account change the object, what is in it, or who may do so.
constexpr ACCESS_MASK kChangeRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD |
    DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

// The security information of the open object, freed when it goes.
struct Descriptor {
  PSECURITY_DESCRIPTOR sd = nullptr;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  ~Descriptor() { LocalFree(sd); }
};

Error readDescriptor(HANDLE object, SECURITY_INFORMATION what, Descriptor& out) {
  const DWORD code = GetSecurityInfo(object, SE_FILE_OBJECT, what, &out.owner, nullptr, &out.dacl,
                                     nullptr, &out.sd);
  return code == ERROR_SUCCESS ? Error() : winError(code);
}

}  // namespace

Error enablePrivilege(const std::string& name) {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
    return lastError();
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, utf16(name).c_str(), &privileges.Privileges[0].Luid))
    return lastError();
  if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr))
    return lastError();
  // The call succeeds without enabling anything when the token lacks the privilege.
  if (GetLastError() == ERROR_NOT_ALL_ASSIGNED) return winError(ERROR_NOT_ALL_ASSIGNED);
  return {};
}

bool isAdminSid(PSID sid) {
  return sid && IsValidSid(sid) &&
         (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
          IsWellKnownSid(sid, WinLocalSystemSid));
}

namespace {

// The account this process runs as, read once.
PSID ownAccount() {
  static std::vector<char> user = [] {
    std::vector<char> buffer(512);
    UniqueHandle token;
    DWORD size = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) ||
        !GetTokenInformation(token.get(), TokenUser, buffer.data(),
                             static_cast<DWORD>(buffer.size()), &size))
      buffer.clear();
    return buffer;
  }();
  return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

}  // namespace

bool trustedOwner(PSID sid) {
  if (isAdminSid(sid)) return true;
#if TESSARUNE_LOOPBACK_TARGETS
  const PSID own = ownAccount();
  return sid && own && IsValidSid(sid) && EqualSid(sid, own);
#else
  (void)ownAccount;  // only the development build trusts it
  return false;
#endif
}

Result<bool> ownedByAdmins(HANDLE object) {
  Descriptor d;
  if (Error e = readDescriptor(object, OWNER_SECURITY_INFORMATION, d)) return {false, e};
  return {trustedOwner(d.owner), {}};
}

Result<bool> openToOthers(HANDLE object) {
  Descriptor d;
  if (Error e = readDescriptor(object, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, d))
    return {true, e};
  return {descriptorOpenToOthers(d.sd), {}};
}

namespace {

// Windows' own installer account, which owns the system's program folders.
bool isTrustedInstaller(PSID sid) {
  PSID installer = nullptr;
  if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                              &installer))
    return false;
  const bool same = sid && IsValidSid(sid) && EqualSid(sid, installer);
  LocalFree(installer);
  return same;
}

// The walk both rules share: whether an untrusted account owns the object or may change it.
// itselfOnly leaves out entries that only pass on to what is made inside.
bool changeableBy(PSECURITY_DESCRIPTOR descriptor, bool (*trusted)(PSID), bool itselfOnly) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !trusted(owner)) return true;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
    return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return true;
    const auto* header = static_cast<ACE_HEADER*>(entry);
    // Only entries that allow something widen access; every allowing kind starts alike.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE &&
        header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
      continue;
    if (itselfOnly && (header->AceFlags & INHERIT_ONLY_ACE)) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if ((allowed->Mask & kChangeRights) && !trusted(sid)) return true;
  }
  return false;
}

bool trustedOrInstaller(PSID sid) {
  return trustedOwner(sid) || isTrustedInstaller(sid);
}

}  // namespace

bool descriptorOpenToOthers(PSECURITY_DESCRIPTOR descriptor) {
  return changeableBy(descriptor, trustedOwner, false);
}

bool descriptorChangeableByOthers(PSECURITY_DESCRIPTOR descriptor) {
  return changeableBy(descriptor, trustedOrInstaller, true);
}

Result<bool> changeableByOthers(HANDLE object) {
  Descriptor d;
  if (Error e = readDescriptor(object, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, d))
    return {true, e};
  return {descriptorChangeableByOthers(d.sd), {}};
}

Error applyAccess(HANDLE object, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr))
    return lastError();
  BOOL present = FALSE, defaulted = FALSE;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  SECURITY_INFORMATION what = 0;
  if (GetSecurityDescriptorOwner(sd, &owner, &defaulted) && owner)
    what |= OWNER_SECURITY_INFORMATION;
  if (GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) && present) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    what |= DACL_SECURITY_INFORMATION |
            ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                           : UNPROTECTED_DACL_SECURITY_INFORMATION);
  }
  const DWORD code = SetSecurityInfo(object, SE_FILE_OBJECT, what, owner, nullptr, dacl, nullptr);
  LocalFree(sd);
  return code == ERROR_SUCCESS ? Error() : winError(code);
}

AccessAttributes::AccessAttributes(const wchar_t* sddl) {
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_,
                                                            nullptr)) {
    error_ = lastError();
    descriptor_ = nullptr;
    return;
  }
  attributes_ = SECURITY_ATTRIBUTES{sizeof attributes_, descriptor_, FALSE};
}

AccessAttributes::~AccessAttributes() {
  LocalFree(descriptor_);
}

}  // namespace base

// Owners and access lists of files and folders, read and set through handles that are already
// open, so that what is checked is what is then used.
#pragma once

#include <windows.h>

#include <string>

#include "base/error.h"

namespace base {

// Enables a privilege the process token holds; an error when it does not hold it.
Error enablePrivilege(const std::string& name);

// Administrators or SYSTEM: the only accounts the elevated program lets decide anything.
bool isAdminSid(PSID sid);

// An owner the program trusts: Administrators or SYSTEM. The development build runs under
// Wine, where files keep no owner or access list of their own and every file reads as owned by
// the account that runs Wine; it trusts that account too. The program that ships never does.
bool trustedOwner(PSID sid);

// Whether the open file or folder has an owner the program trusts.
Result<bool> ownedByAdmins(HANDLE object);

// Whether an untrusted account may change a folder with this descriptor or what is made in
// it: it has an untrusted owner, no access list at all, or a list (inherited entries
// included) that lets an untrusted account write, delete or change access.
bool descriptorOpenToOthers(PSECURITY_DESCRIPTOR descriptor);
// The same for the open file or folder; true when its descriptor cannot be read.
Result<bool> openToOthers(HANDLE object);

// Whether an account other than SYSTEM, Administrators and Windows' installer may change the
// file or folder itself with this descriptor: owns it, or is allowed to write, delete or change
// its access (entries that only pass on to what is made inside do not count). What a program
// started by a deployment tool must not run from or read its orders from.
bool descriptorChangeableByOthers(PSECURITY_DESCRIPTOR descriptor);
// The same for the open file or folder; true when its descriptor cannot be read.
Result<bool> changeableByOthers(HANDLE object);

// Sets the owner and access list written in SDDL on the open object; a protected list drops
// everything inherited.
Error applyAccess(HANDLE object, const wchar_t* sddl);

// Security attributes made from SDDL, for creating a file or folder with them.
class AccessAttributes {
 public:
  explicit AccessAttributes(const wchar_t* sddl);
  ~AccessAttributes();
  AccessAttributes(const AccessAttributes&) = delete;
  AccessAttributes& operator=(const AccessAttributes&) = delete;
  // Null when the SDDL could not be read (error() says why).
  SECURITY_ATTRIBUTES* get() { return descriptor_ ? &attributes_ : nullptr; }
  const Error& error() const { return error_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
  Error error_;
};

}  // namespace base

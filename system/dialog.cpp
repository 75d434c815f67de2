#include "system/dialog.h"

#include <windows.h>
#include <commdlg.h>
#include <objbase.h>

#include <algorithm>
#include <thread>

#include "base/utf.h"

namespace sys {

namespace {

constexpr DWORD kMaxFile = 1024;

using DialogFunction = BOOL(WINAPI*)(OPENFILENAMEW*);

// The dialogs' library is loaded when the first dialog opens, and only from the system folder:
// it brings the common controls and their visual styles with it, which under Wine also start
// the display driver, and every start of the program would pay for that before its page is up.
DialogFunction dialogFunction(bool save) {
  static const HMODULE library =
      LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!library) return nullptr;
  return reinterpret_cast<DialogFunction>(reinterpret_cast<void*>(
      GetProcAddress(library, save ? "GetSaveFileNameW" : "GetOpenFileNameW")));
}

dialogAnswer runDialog(HWND owner, bool save, const std::string& title, const std::string& filter,
                       const std::string& defaultExt, const std::string& initialName) {
  const DialogFunction show = dialogFunction(save);
  if (!show) return {};
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::string filterText = filter;
  std::replace(filterText.begin(), filterText.end(), '|', '\0');
  filterText.append(2, '\0');
  const std::wstring wideFilter = base::utf16(filterText);
  const std::wstring wideTitle = base::utf16(title);
  const std::wstring wideExt = base::utf16(defaultExt);
  std::wstring file = base::utf16(initialName);
  file.resize(kMaxFile, L'\0');
  file[kMaxFile - 1] = L'\0';

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = wideFilter.c_str();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = kMaxFile;
  ofn.lpstrTitle = wideTitle.c_str();
  if (!defaultExt.empty()) ofn.lpstrDefExt = wideExt.c_str();
  ofn.Flags = save ? OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST
                   : OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  const BOOL chosen = show(&ofn);
  if (com == S_OK || com == S_FALSE) CoUninitialize();
  if (!chosen) return {};
  return {base::utf8(std::wstring_view(file.c_str())), true};
}

}  // namespace

dialogAnswer fileDialog(HWND__* owner, bool save, const std::string& title,
                        const std::string& filter, const std::string& defaultExt,
                        const std::string& initialName) {
  dialogAnswer answer;
  std::thread([&] {
    try {
      answer = runDialog(owner, save, title, filter, defaultExt, initialName);
    } catch (...) {
      answer = {};
    }
  }).join();
  return answer;
}

FileDialog dialogOwnedBy(HWND__* owner) {
  return [owner](bool save, const std::string& title, const std::string& filter,
                 const std::string& defaultExt, const std::string& initialName) {
    return fileDialog(owner, save, title, filter, defaultExt, initialName);
  };
}

}  // namespace sys

// Our own declarations of the few WebView2 COM interfaces the program's window uses, written
// from Microsoft's public WebView2 reference. Only what the host calls is named; every other
// slot is a placeholder that keeps the published method order, so each named method sits at its
// published vtable position. Everything here that is not in that reference is marked
// "Not documented" and lives in this file only.
//
// Oldest runtime with every interface and method used here: 86.0.616.0 (the first release of
// the WebView2 runtime for the stable interfaces below).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;

// An event registration, as the runtime hands it back.
struct EventRegistrationToken {
  std::int64_t value;
};

namespace webview2 {

// A slot the program never calls; its place in the table is all that matters.
using Unused = HRESULT;

inline constexpr GUID kIidEnvironment = {
    0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
inline constexpr GUID kIidController = {
    0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
inline constexpr GUID kIidWebView = {
    0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
inline constexpr GUID kIidSettings = {
    0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
inline constexpr GUID kIidWebMessageReceivedEventArgs = {
    0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
inline constexpr GUID kIidEnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr GUID kIidControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr GUID kIidWebMessageReceivedEventHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr GUID kIidNavigationStartingEventArgs = {
    0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
inline constexpr GUID kIidNavigationStartingEventHandler = {
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};

// The documented runtime detection: the runtime's client id under EdgeUpdate, whose "pv" value
// is the installed version (absent, empty or "0.0.0.0" when there is none). Machine-wide
// installs register under the 32-bit view's path, per-user installs under HKCU.
inline constexpr const wchar_t* kMachineClientKey =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\"
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr const wchar_t* kUserClientKey =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr const wchar_t* kVersionValue = L"pv";
inline constexpr const char* kMinimumRuntime = "86.0.616.0";

// Not documented: where the installed runtime keeps its files. The updater's client-state key
// (beside the client key) names the version folder in "EBWebView", and the client key names
// the folder holding the version folders in "location"; the runtime's own library sits below
// the version folder, which is named for the version it holds.
inline constexpr const wchar_t* kMachineClientStateKey =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\ClientState\\"
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr const wchar_t* kUserClientStateKey =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr const wchar_t* kFolderValue = L"EBWebView";
inline constexpr const wchar_t* kLocationValue = L"location";
inline constexpr const char* kRuntimeLibrary = "EBWebView\\x64\\EmbeddedBrowserWebView.dll";

}  // namespace webview2

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* created) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* created) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// Not documented: the runtime library's own entry point that makes an environment (what the
// SDK's loader calls once it has found the runtime): whether to join a running browser
// process, the runtime kind (0: the installed, evergreen runtime; 1: a fixed-version runtime
// shipped in the application's own folder), the user-data folder, the options (null:
// defaults) and the completion handler. The kinds are those the public re-implementations of
// the loader pass.
using CreateEnvironmentEntry = HRESULT(STDMETHODCALLTYPE*)(
    bool joinRunning, int runtimeKind, const wchar_t* userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
inline constexpr const char* kCreateEnvironmentEntry =
    "CreateWebViewEnvironmentWithOptionsInternal";
inline constexpr int kInstalledRuntime = 0;

struct ICoreWebView2Environment : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
};

struct ICoreWebView2Settings : IUnknown {
  virtual webview2::Unused STDMETHODCALLTYPE get_IsScriptEnabled() = 0;                   // 3
  virtual webview2::Unused STDMETHODCALLTYPE put_IsScriptEnabled() = 0;                   // 4
  virtual webview2::Unused STDMETHODCALLTYPE get_IsWebMessageEnabled() = 0;               // 5
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) = 0;            // 6
  virtual webview2::Unused STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled() = 0;    // 7
  virtual webview2::Unused STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled() = 0;    // 8
  virtual webview2::Unused STDMETHODCALLTYPE get_IsStatusBarEnabled() = 0;                // 9
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;             // 10
  virtual webview2::Unused STDMETHODCALLTYPE get_AreDevToolsEnabled() = 0;                // 11
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;             // 12
  virtual webview2::Unused STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled() = 0;     // 13
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;  // 14
  virtual webview2::Unused STDMETHODCALLTYPE get_AreHostObjectsAllowed() = 0;             // 15
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;          // 16
};

struct ICoreWebView2Controller : IUnknown {
  virtual webview2::Unused STDMETHODCALLTYPE get_IsVisible() = 0;                   // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;                // 4
  virtual webview2::Unused STDMETHODCALLTYPE get_Bounds() = 0;                      // 5
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;                    // 6
  virtual webview2::Unused STDMETHODCALLTYPE get_ZoomFactor() = 0;                  // 7
  virtual webview2::Unused STDMETHODCALLTYPE put_ZoomFactor() = 0;                  // 8
  virtual webview2::Unused STDMETHODCALLTYPE add_ZoomFactorChanged() = 0;           // 9
  virtual webview2::Unused STDMETHODCALLTYPE remove_ZoomFactorChanged() = 0;        // 10
  virtual webview2::Unused STDMETHODCALLTYPE SetBoundsAndZoomFactor() = 0;          // 11
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;                      // 12
  virtual webview2::Unused STDMETHODCALLTYPE add_MoveFocusRequested() = 0;          // 13
  virtual webview2::Unused STDMETHODCALLTYPE remove_MoveFocusRequested() = 0;       // 14
  virtual webview2::Unused STDMETHODCALLTYPE add_GotFocus() = 0;                    // 15
  virtual webview2::Unused STDMETHODCALLTYPE remove_GotFocus() = 0;                 // 16
  virtual webview2::Unused STDMETHODCALLTYPE add_LostFocus() = 0;                   // 17
  virtual webview2::Unused STDMETHODCALLTYPE remove_LostFocus() = 0;                // 18
  virtual webview2::Unused STDMETHODCALLTYPE add_AcceleratorKeyPressed() = 0;       // 19
  virtual webview2::Unused STDMETHODCALLTYPE remove_AcceleratorKeyPressed() = 0;    // 20
  virtual webview2::Unused STDMETHODCALLTYPE get_ParentWindow() = 0;                // 21
  virtual webview2::Unused STDMETHODCALLTYPE put_ParentWindow() = 0;                // 22
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;        // 23
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                    // 24
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) = 0;  // 25
};

// The programmatic focus reason of MoveFocus.
inline constexpr int kMoveFocusProgrammatic = 0;

struct ICoreWebView2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // 3
  virtual webview2::Unused STDMETHODCALLTYPE get_Source() = 0;                           // 4
  virtual webview2::Unused STDMETHODCALLTYPE Navigate() = 0;                             // 5
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(const wchar_t* html) = 0;           // 6
  virtual HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                         EventRegistrationToken* token) = 0;                         // 7
  virtual webview2::Unused STDMETHODCALLTYPE remove_NavigationStarting() = 0;        // 8
  virtual webview2::Unused STDMETHODCALLTYPE add_ContentLoading() = 0;               // 9
  virtual webview2::Unused STDMETHODCALLTYPE remove_ContentLoading() = 0;            // 10
  virtual webview2::Unused STDMETHODCALLTYPE add_SourceChanged() = 0;                // 11
  virtual webview2::Unused STDMETHODCALLTYPE remove_SourceChanged() = 0;             // 12
  virtual webview2::Unused STDMETHODCALLTYPE add_HistoryChanged() = 0;               // 13
  virtual webview2::Unused STDMETHODCALLTYPE remove_HistoryChanged() = 0;            // 14
  virtual webview2::Unused STDMETHODCALLTYPE add_NavigationCompleted() = 0;          // 15
  virtual webview2::Unused STDMETHODCALLTYPE remove_NavigationCompleted() = 0;       // 16
  virtual webview2::Unused STDMETHODCALLTYPE add_FrameNavigationStarting() = 0;      // 17
  virtual webview2::Unused STDMETHODCALLTYPE remove_FrameNavigationStarting() = 0;   // 18
  virtual webview2::Unused STDMETHODCALLTYPE add_FrameNavigationCompleted() = 0;     // 19
  virtual webview2::Unused STDMETHODCALLTYPE remove_FrameNavigationCompleted() = 0;  // 20
  virtual webview2::Unused STDMETHODCALLTYPE add_ScriptDialogOpening() = 0;          // 21
  virtual webview2::Unused STDMETHODCALLTYPE remove_ScriptDialogOpening() = 0;       // 22
  virtual webview2::Unused STDMETHODCALLTYPE add_PermissionRequested() = 0;          // 23
  virtual webview2::Unused STDMETHODCALLTYPE remove_PermissionRequested() = 0;       // 24
  virtual webview2::Unused STDMETHODCALLTYPE add_ProcessFailed() = 0;                // 25
  virtual webview2::Unused STDMETHODCALLTYPE remove_ProcessFailed() = 0;             // 26
  // The completion handler may be null when the caller needs no answer.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(const wchar_t* script,
                                                                        IUnknown* done) = 0;   // 27
  virtual webview2::Unused STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated() = 0;     // 28
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(const wchar_t* script, IUnknown* done) = 0;  // 29
  virtual webview2::Unused STDMETHODCALLTYPE CapturePreview() = 0;                             // 30
  virtual webview2::Unused STDMETHODCALLTYPE Reload() = 0;                                     // 31
  virtual webview2::Unused STDMETHODCALLTYPE PostWebMessageAsJson() = 0;                       // 32
  virtual webview2::Unused STDMETHODCALLTYPE PostWebMessageAsString() = 0;                     // 33
  virtual HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) = 0;  // 34
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  // The address of the document that sent the message; freed with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE get_Source(wchar_t** source) = 0;              // 3
  virtual webview2::Unused STDMETHODCALLTYPE get_WebMessageAsJson() = 0;           // 4
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(wchar_t** text) = 0;  // 5
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  // The address being navigated to; freed with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(wchar_t** uri) = 0;          // 3
  virtual webview2::Unused STDMETHODCALLTYPE get_IsUserInitiated() = 0;  // 4
  virtual webview2::Unused STDMETHODCALLTYPE get_IsRedirected() = 0;     // 5
  virtual webview2::Unused STDMETHODCALLTYPE get_RequestHeaders() = 0;   // 6
  virtual webview2::Unused STDMETHODCALLTYPE get_Cancel() = 0;           // 7
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;         // 8
};

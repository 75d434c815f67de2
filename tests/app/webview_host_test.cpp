#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>

#include "app/bridge.h"
#include "app/webview_message.h"
#include "app/webview_runtime.h"
#include "app/window_host.h"
#include "base/files.h"
#include "base/handle.h"
#include "base/utf.h"
#include "sdk/webview2/webview2.h"
#include "tests/support/fixtures.h"
#include "tests/support/recording_shell.h"

namespace {

using base::Json;

TEST(WebViewMessage, ReadsAnnouncementsAndCallsAndDropsEverythingElse) {
  const auto hello = app::parsePageMessage(R"({"load":"9f3a"})");
  ASSERT_TRUE(hello);
  EXPECT_FALSE(hello->call);
  EXPECT_EQ(hello->load, "9f3a");

  const auto call = app::parsePageMessage(R"({"load":"9f3a","name":"invoke","args":[7,"a","[]"]})");
  ASSERT_TRUE(call);
  EXPECT_TRUE(call->call);
  EXPECT_EQ(call->name, "invoke");
  EXPECT_EQ(call->args, Json::array({7, "a", "[]"}));

  for (const char* bad :
       {"", "not json", "[]", "\"text\"", R"({})", R"({"load":""})", R"({"load":5})",
        R"({"load":"x","name":"invoke"})", R"({"load":"x","args":[]})",
        R"({"load":"x","name":7,"args":[]})", R"({"load":"x","name":"invoke","args":"[]"})",
        R"({"load":"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"})"})
    EXPECT_FALSE(app::parsePageMessage(bad)) << bad;
}

TEST(WebViewMessage, ACallFromThePageIsAnsweredThroughResolveAsOverTheBridge) {
  testsupport::RecordingShell shell;
  app::setWindowHost(&shell);
  app::bindInvoke(shell);
  const auto message =
      app::parsePageMessage(R"({"load":"5e1d","name":"invoke","args":[7,"nope","[]"]})");
  ASSERT_TRUE(message);
  shell.callBound(message->name, message->args, message->load);
  EXPECT_EQ(shell.waitForScript("window.__resolve(7,"),
            R"(window.__resolve(7,null,"unknown action \"nope\""))");
  EXPECT_EQ(shell.loads(), std::vector<std::string>{"5e1d"});
  app::setWindowHost(nullptr);
}

TEST(WebViewMessage, TheShimPostsTheCallShapeTheHostReads) {
  const std::string shim = app::webViewShim({"invoke"});
  EXPECT_NE(shim.find(R"(for (const name of ["invoke"]))"), std::string::npos) << shim;
  EXPECT_NE(shim.find("host.postMessage(JSON.stringify({ load, name, args }))"), std::string::npos);
  EXPECT_NE(shim.find("host.postMessage(JSON.stringify({ load }))"), std::string::npos);
}

TEST(WebViewMessage, OnlyTheProgramsOwnDocumentIsAnAddressThePageMayHave) {
  const std::pair<const char*, bool> cases[] = {
      {"about:blank", true},
      {"data:text/html;charset=utf-8;base64,PGh0bWw+", true},
      {"data:text/html,<p>", true},
      {"https://example.com/", false},
      {"http://127.0.0.1:8080/", false},
      {"file:///C:/Windows/win.ini", false},
      {"about:blank#x", false},
      {"data:text/plain;base64,eA==", false},
      {"data:text/htmlx,", false},
      {"", false},
  };
  for (const auto& [address, own] : cases)
    EXPECT_EQ(app::ownDocumentAddress(address), own) << address;
}

// Registry fixtures standing in for HKLM and HKCU, under a scratch key of the test's user.
class RuntimeRegistry : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kScratch = L"Software\\TessaruneTests\\WebViewRuntime";

  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
    machine_ = create(L"machine");
    user_ = create(L"user");
  }
  void TearDown() override {
    machine_.reset();
    user_.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
  }

  base::UniqueKey create(const std::wstring& name) {
    base::UniqueKey key;
    RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kScratch) + L"\\" + name).c_str(), 0, nullptr,
                    0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
    return key;
  }
  static void setString(HKEY root, const wchar_t* path, const wchar_t* name,
                        const std::wstring& value) {
    RegSetKeyValueW(root, path, name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  app::RuntimeLookup find() { return app::findRuntime(machine_.get(), user_.get()); }

  base::UniqueKey machine_, user_;
};

TEST_F(RuntimeRegistry, NothingRegisteredOrAnEmptyVersionIsMissing) {
  EXPECT_EQ(find().state, app::RuntimeState::missing);
  for (const wchar_t* version : {L"", L"0.0.0.0", L"abc", L"120..0", L"1.2.3.4.5"}) {
    setString(machine_.get(), webview2::kMachineClientKey, L"pv", version);
    EXPECT_EQ(find().state, app::RuntimeState::missing) << base::utf8(version);
  }
  const DWORD number = 120;
  RegSetKeyValueW(user_.get(), webview2::kUserClientKey, L"pv", REG_DWORD, &number, sizeof number);
  EXPECT_EQ(find().state, app::RuntimeState::missing);
}

// Version folders as the runtime's installer lays them out, each holding the runtime's library
// unless told otherwise.
class RuntimeFolders : public RuntimeRegistry {
 protected:
  std::string folder(const std::string& version, bool withLibrary = true) {
    const std::string path = dir_.file(version);
    const std::string library = base::joinPath(path, webview2::kRuntimeLibrary);
    base::makeDirs(base::dirOf(library));
    if (withLibrary) testsupport::writeText(library, "MZ");
    return path;
  }
  void registerFolder(const std::string& path) {
    setString(machine_.get(), webview2::kMachineClientStateKey, L"EBWebView", base::utf16(path));
  }
  void registerLocation(const std::string& version) {
    setString(machine_.get(), webview2::kMachineClientKey, L"location", base::utf16(dir_.path()));
    setString(machine_.get(), webview2::kMachineClientKey, L"pv", base::utf16(version));
  }

  testsupport::ScratchDir dir_{"webview-runtime"};
};

TEST_F(RuntimeFolders, TheNamedVersionFolderIsFoundAndItsNameIsTheVersion) {
  const std::string installed = folder("120.0.2210.91");
  registerFolder(installed + "\\");
  // An update has registered its version before its folder is there.
  setString(machine_.get(), webview2::kMachineClientKey, L"pv", L"121.0.2277.83");
  const auto found = find();
  EXPECT_EQ(found.state, app::RuntimeState::found);
  EXPECT_EQ(found.version, "120.0.2210.91");
  EXPECT_EQ(found.folder, installed);
}

TEST_F(RuntimeFolders, WithoutALibraryInTheNamedFolderTheClientKeysFolderIsTried) {
  registerFolder(folder("121.0.2277.83", false));
  EXPECT_EQ(find().state, app::RuntimeState::missing);
  const std::string installed = folder("120.0.2210.91");
  registerLocation("120.0.2210.91");
  EXPECT_EQ(find().folder, installed);
  EXPECT_EQ(find().version, "120.0.2210.91");
  registerFolder(folder("Application"));  // a folder that is no version folder
  EXPECT_EQ(find().folder, installed);
}

TEST_F(RuntimeFolders, AFolderBelowTheMinimumIsTooOld) {
  registerFolder(folder("86.0.615.99"));
  EXPECT_EQ(find().state, app::RuntimeState::tooOld);
  EXPECT_EQ(find().version, "86.0.615.99");
  // A per-user install changes nothing: it is never loaded.
  setString(user_.get(), webview2::kUserClientKey, L"pv", L"120.0.2210.91");
  EXPECT_EQ(find().state, app::RuntimeState::tooOld);
  registerFolder(folder("86.0.616.0"));
  EXPECT_EQ(find().state, app::RuntimeState::found);
}

TEST_F(RuntimeRegistry, APerUserInstallAloneIsRecognisedButItsFolderNeverOffered) {
  setString(user_.get(), webview2::kUserClientKey, L"pv", L"120.0.2210.91");
  setString(user_.get(), webview2::kUserClientStateKey, L"EBWebView", L"C:\\Users\\u\\Edge");
  const auto found = find();
  EXPECT_EQ(found.state, app::RuntimeState::perUserOnly);
  EXPECT_EQ(found.version, "120.0.2210.91");
  EXPECT_EQ(found.folder, "");
}

TEST(WebViewRuntime, VersionsCompareNumberByNumber) {
  EXPECT_TRUE(app::versionAtLeast("86.0.616.0", "86.0.616.0"));
  EXPECT_TRUE(app::versionAtLeast("100.0.0.0", "86.0.616.0"));
  EXPECT_TRUE(app::versionAtLeast("86.0.1000", "86.0.616.0"));
  EXPECT_FALSE(app::versionAtLeast("86.0.99.0", "86.0.616.0"));
  EXPECT_FALSE(app::versionAtLeast("9.0.0.0", "86.0.616.0"));
  EXPECT_FALSE(app::versionAtLeast("", "86.0.616.0"));
  EXPECT_FALSE(app::versionAtLeast("120.x", "86.0.616.0"));
}

TEST(WebViewRuntime, OnlyFoldersInsideProgramFilesAreLoaded) {
  const std::string programFiles = base::getEnv("ProgramFiles(x86)");
  ASSERT_FALSE(programFiles.empty());
  EXPECT_TRUE(app::trustedRuntimeFolder(programFiles + "\\Microsoft\\EdgeWebView\\120"));
  EXPECT_FALSE(app::trustedRuntimeFolder(""));
  EXPECT_FALSE(app::trustedRuntimeFolder(programFiles));
  EXPECT_FALSE(app::trustedRuntimeFolder(programFiles + "Evil\\Edge"));
  EXPECT_FALSE(app::trustedRuntimeFolder(programFiles + "\\..\\Users\\Public"));
  EXPECT_FALSE(app::trustedRuntimeFolder(base::getEnv("LOCALAPPDATA") + "\\Microsoft\\Edge"));
}

TEST(WebViewHostChoice, WineGetsTheBridgeUnlessForcedAndEverythingElseTheWebView) {
  EXPECT_EQ(app::chooseHost(true, false), app::HostKind::bridge);
  EXPECT_EQ(app::chooseHost(true, true), app::HostKind::webView);
  EXPECT_EQ(app::chooseHost(false, false), app::HostKind::webView);
  EXPECT_EQ(app::chooseHost(false, true), app::HostKind::webView);
  EXPECT_TRUE(app::runningUnderWine());
  // The test programs are development builds, where the switch exists.
  EXPECT_TRUE(app::webViewForced({"--x", "--webview2-host"}));
  EXPECT_FALSE(app::webViewForced({"--WEBVIEW2-HOST"}));
  EXPECT_FALSE(app::webViewForced({}));
}

std::string guidText(const GUID& guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return base::utf8(text);
}

TEST(WebViewDeclarations, EachInterfaceHasThePublishedIid) {
  const std::pair<GUID, const char*> cases[] = {
      {webview2::kIidEnvironment, "{B96D755E-0319-4E92-A296-23436F46A1FC}"},
      {webview2::kIidController, "{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
      {webview2::kIidWebView, "{76ECEACB-0462-4D94-AC83-423A6793775E}"},
      {webview2::kIidSettings, "{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
      {webview2::kIidWebMessageReceivedEventArgs, "{0F99A40C-E962-4207-9E92-E3D542EFF849}"},
      {webview2::kIidEnvironmentCompletedHandler, "{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
      {webview2::kIidControllerCompletedHandler, "{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
      {webview2::kIidWebMessageReceivedEventHandler, "{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
      {webview2::kIidNavigationStartingEventArgs, "{5B495469-E119-438A-9B18-7604F25F2E49}"},
      {webview2::kIidNavigationStartingEventHandler, "{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
  };
  for (const auto& [iid, published] : cases) EXPECT_EQ(guidText(iid), published);
}

// An object whose every vtable slot records its own number, so a call through a declared
// interface shows which slot the declaration reaches. The x64 calling convention lets the
// caller pass more arguments than a slot reads.
struct SlotProbe {
  const void* const* table;
  int hit = -1;
};

template <int N>
HRESULT STDMETHODCALLTYPE recordSlot(SlotProbe* self) {
  self->hit = N;
  return S_OK;
}

template <int... N>
constexpr std::array<const void*, sizeof...(N)> slotTable(std::integer_sequence<int, N...>) {
  return {reinterpret_cast<const void*>(&recordSlot<N>)...};
}

const auto kSlots = slotTable(std::make_integer_sequence<int, 64>{});

template <class Interface>
int slotOf(const std::function<void(Interface*)>& call) {
  SlotProbe probe{kSlots.data()};
  call(reinterpret_cast<Interface*>(&probe));
  return probe.hit;
}

TEST(WebViewDeclarations, EveryMethodTheHostCallsSitsAtItsPublishedPosition) {
  struct Case {
    const char* method;
    int published;
    int declared;
  };
  using Controller = ICoreWebView2Controller;
  using WebView = ICoreWebView2;
  using Settings = ICoreWebView2Settings;
  const Case cases[] = {
      {"Environment::CreateCoreWebView2Controller", 3,
       slotOf<ICoreWebView2Environment>(
           [](auto* i) { i->CreateCoreWebView2Controller(nullptr, nullptr); })},
      {"Controller::put_IsVisible", 4, slotOf<Controller>([](auto* i) { i->put_IsVisible(TRUE); })},
      {"Controller::put_Bounds", 6, slotOf<Controller>([](auto* i) { i->put_Bounds(RECT{}); })},
      {"Controller::MoveFocus", 12, slotOf<Controller>([](auto* i) { i->MoveFocus(0); })},
      {"Controller::NotifyParentWindowPositionChanged", 23,
       slotOf<Controller>([](auto* i) { i->NotifyParentWindowPositionChanged(); })},
      {"Controller::Close", 24, slotOf<Controller>([](auto* i) { i->Close(); })},
      {"Controller::get_CoreWebView2", 25,
       slotOf<Controller>([](auto* i) { i->get_CoreWebView2(nullptr); })},
      {"WebView::get_Settings", 3, slotOf<WebView>([](auto* i) { i->get_Settings(nullptr); })},
      {"WebView::NavigateToString", 6, slotOf<WebView>([](auto* i) { i->NavigateToString(L""); })},
      {"WebView::AddScriptToExecuteOnDocumentCreated", 27,
       slotOf<WebView>([](auto* i) { i->AddScriptToExecuteOnDocumentCreated(L"", nullptr); })},
      {"WebView::ExecuteScript", 29,
       slotOf<WebView>([](auto* i) { i->ExecuteScript(L"", nullptr); })},
      {"WebView::add_NavigationStarting", 7,
       slotOf<WebView>([](auto* i) { i->add_NavigationStarting(nullptr, nullptr); })},
      {"WebView::add_WebMessageReceived", 34,
       slotOf<WebView>([](auto* i) { i->add_WebMessageReceived(nullptr, nullptr); })},
      {"Settings::put_IsWebMessageEnabled", 6,
       slotOf<Settings>([](auto* i) { i->put_IsWebMessageEnabled(TRUE); })},
      {"Settings::put_IsStatusBarEnabled", 10,
       slotOf<Settings>([](auto* i) { i->put_IsStatusBarEnabled(FALSE); })},
      {"Settings::put_AreDevToolsEnabled", 12,
       slotOf<Settings>([](auto* i) { i->put_AreDevToolsEnabled(FALSE); })},
      {"Settings::put_AreDefaultContextMenusEnabled", 14,
       slotOf<Settings>([](auto* i) { i->put_AreDefaultContextMenusEnabled(FALSE); })},
      {"Settings::put_AreHostObjectsAllowed", 16,
       slotOf<Settings>([](auto* i) { i->put_AreHostObjectsAllowed(FALSE); })},
      {"WebMessageReceivedEventArgs::get_Source", 3,
       slotOf<ICoreWebView2WebMessageReceivedEventArgs>([](auto* i) { i->get_Source(nullptr); })},
      {"NavigationStartingEventArgs::get_Uri", 3,
       slotOf<ICoreWebView2NavigationStartingEventArgs>([](auto* i) { i->get_Uri(nullptr); })},
      {"NavigationStartingEventArgs::put_Cancel", 8,
       slotOf<ICoreWebView2NavigationStartingEventArgs>([](auto* i) { i->put_Cancel(TRUE); })},
      {"NavigationStartingEventHandler::Invoke", 3,
       slotOf<ICoreWebView2NavigationStartingEventHandler>(
           [](auto* i) { i->Invoke(nullptr, nullptr); })},
      {"WebMessageReceivedEventArgs::TryGetWebMessageAsString", 5,
       slotOf<ICoreWebView2WebMessageReceivedEventArgs>(
           [](auto* i) { i->TryGetWebMessageAsString(nullptr); })},
      {"EnvironmentCompletedHandler::Invoke", 3,
       slotOf<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
           [](auto* i) { i->Invoke(S_OK, nullptr); })},
      {"ControllerCompletedHandler::Invoke", 3,
       slotOf<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
           [](auto* i) { i->Invoke(S_OK, nullptr); })},
      {"WebMessageReceivedEventHandler::Invoke", 3,
       slotOf<ICoreWebView2WebMessageReceivedEventHandler>(
           [](auto* i) { i->Invoke(nullptr, nullptr); })},
  };
  for (const Case& c : cases) EXPECT_EQ(c.declared, c.published) << c.method;
}

}  // namespace

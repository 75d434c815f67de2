// The bridge host as the program uses it: a real window and server, when its address is made
// known, who may read the address file, and what is left to other threads once its loop ends.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/bridge.h"
#include "app/bridge_host.h"
#include "app/bridge_server.h"
#include "app/bridge_url.h"
#include "app/winhelpers.h"
#include "base/files.h"
#include "base/task.h"
#include "base/text.h"
#include "base/utf.h"
#include "core/datadir.h"
#include "tests/app/loopback_client.h"

namespace {

using namespace std::chrono_literals;

app::MadeShell quietHost() {
  app::WindowOptions options;
  options.title = "Tessarune bridge host test";
  options.width = 640;
  options.height = 480;
  return app::createBridgeHost(options, {.openBrowser = false});
}

// The page at the published address, as a browser would get it.
std::string pageAt(const std::string& address) {
  const size_t hostStart = address.find("//") + 2;
  const size_t pathStart = address.find('/', hostStart);
  const std::string host = address.substr(hostStart, pathStart - hostStart);
  const int port = std::stoi(host.substr(host.find(':') + 1));
  return testsupport::Connection(port, base::strf("GET %s HTTP/1.1\r\nHost: %s\r\n\r\n",
                                                  address.substr(pathStart).c_str(), host.c_str()))
      .readUntil();
}

TEST(BridgeHost, PublishesTheAddressOnlyOnceThePageAndInvokeAreInPlace) {
  const std::string urlFile = base::joinPath(core::dataDir(), "bridge-url");
  base::removeTree(urlFile);
  app::MadeShell made = quietHost();
  ASSERT_TRUE(made.shell) << made.error.message();
  app::WindowShell& host = *made.shell;
  EXPECT_FALSE(base::pathExists(urlFile)) << "published before the page was set";

  app::bindInvoke(host);
  host.init("window.TEST_INIT=1;");
  host.setHtml("<html><head><title>t</title></head><body>the page</body></html>");
  std::string published, page;
  host.dispatch([&] {
    published = base::readFile(urlFile).value;
    if (!published.empty()) page = pageAt(std::string(base::trim(published)));
    host.terminate();
  });
  host.run();
  ASSERT_TRUE(published.starts_with("http://127.0.0.1:")) << published;
  EXPECT_EQ(testsupport::status(page), "HTTP/1.1 200 OK");
  EXPECT_NE(page.find("<head><script>window.TEST_INIT=1;</script><script>"), std::string::npos);
  EXPECT_NE(page.find(R"(for (const name of ["invoke"]))"), std::string::npos);
  EXPECT_NE(page.find("the page"), std::string::npos);
}

// An access list of exactly one entry of this type, mask and account. Allowed and label
// entries share the layout: header, mask, then the account.
void expectOnlyEntry(PACL acl, BYTE type, DWORD mask, PSID sid) {
  ASSERT_TRUE(acl);
  ASSERT_EQ(acl->AceCount, 1);
  ACCESS_ALLOWED_ACE* entry = nullptr;
  ASSERT_TRUE(GetAce(acl, 0, reinterpret_cast<void**>(&entry)));
  EXPECT_EQ(entry->Header.AceType, type);
  EXPECT_EQ(entry->Mask, mask);
  EXPECT_TRUE(EqualSid(&entry->SidStart, sid));
}

// The address file's access as Windows would enforce it: Wine keeps no security descriptor
// for files, so the one the file is made with is read back and taken apart here.
TEST(BridgeHost, TheAddressFileIsForAdministratorsOnlyWithAHighLabel) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      app::kAdminOnlyAccess, SDDL_REVISION_1, &descriptor, nullptr));
  BYTE admins[SECURITY_MAX_SID_SIZE], high[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof admins;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size));
  size = sizeof high;
  ASSERT_TRUE(CreateWellKnownSid(WinHighLabelSid, nullptr, high, &size));

  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
  EXPECT_TRUE(owner && EqualSid(owner, admins));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED) << "inherited entries would widen it";

  BOOL present = FALSE;
  PACL dacl = nullptr, sacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  expectOnlyEntry(dacl, ACCESS_ALLOWED_ACE_TYPE, FILE_ALL_ACCESS, admins);
  ASSERT_TRUE(GetSecurityDescriptorSacl(descriptor, &present, &sacl, &defaulted));
  ASSERT_TRUE(present);
  expectOnlyEntry(sacl, SYSTEM_MANDATORY_LABEL_ACE_TYPE,
                  SYSTEM_MANDATORY_LABEL_NO_WRITE_UP | SYSTEM_MANDATORY_LABEL_NO_READ_UP |
                      SYSTEM_MANDATORY_LABEL_NO_EXECUTE_UP,
                  high);
  LocalFree(descriptor);

  // The file is made with it, replacing an older one whole.
  const std::string path = base::joinPath(core::dataDir(), "access-test");
  ASSERT_FALSE(app::writeAdminOnly(path, "old\n"));
  ASSERT_FALSE(app::writeAdminOnly(path, "new\n"));
  EXPECT_EQ(base::readFile(path).value, "new\n");
  EXPECT_FALSE(base::pathExists(path + ".tmp"));
  base::removeTree(path);
}

TEST(BridgeHost, FullscreenAnswersFalseAtOnceWhenTheLoopHasEnded) {
  app::MadeShell made = quietHost();
  ASSERT_TRUE(made.shell) << made.error.message();
  app::setWindowHost(made.shell.get());
  made.shell->dispatch([&] { made.shell->terminate(); });
  made.shell->run();
  // Detached, so that a switch that waits for ever fails this test instead of hanging it.
  auto answer = std::make_shared<std::promise<bool>>();
  auto future = answer->get_future();
  ASSERT_FALSE(base::startTask([answer] { answer->set_value(app::setFullscreen(true)); }));
  ASSERT_EQ(future.wait_for(20s), std::future_status::ready) << "still waiting for the switch";
  EXPECT_FALSE(future.get());
  EXPECT_FALSE(made.shell->dispatch([] {}));
  app::setWindowHost(nullptr);
}

TEST(BridgeServerStop, WaitsForARunningHandlerAndCallsNoneAfter) {
  std::promise<void> started;
  std::atomic<bool> finished{false};
  std::atomic<int> pages{0};
  app::BridgeServer server;
  ASSERT_FALSE(server.start(
      {[&](const std::string&) {
         if (pages++ == 0) {
           started.set_value();
           // Long enough for a stop that does not wait to return first.
           std::this_thread::sleep_for(300ms);
           finished = true;
         }
         return std::string("<html></html>");
       },
       [](const std::string&, const base::Json&, const std::string&) { return base::Error(); }}));
  std::thread client([&] { pageAt(server.address()); });
  started.get_future().wait();
  server.stop();
  EXPECT_TRUE(finished) << "stop returned while a handler still ran";
  client.join();
  pageAt(server.address());
  EXPECT_EQ(pages.load(), 1);
}

}  // namespace

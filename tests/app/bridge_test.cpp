/*
 * Checks the path of a call from the page: JSON arguments are decoded into typed values, an action
 * row's handler runs with or without the shared lock, and the reply becomes a script that settles
 * the call by its id. The bridge tests use a recording shell in place of the window; it must be
 * registered as the window host and bound before a call is made. Other tests hand made-up rows
 * straight to the runner, so a handler can throw or block on demand. The activity log is shared
 * state, so a test that counts its entries deletes it first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>

#include "app/action_table.h"
#include "core/activity.h"
#include "app/bridge.h"
#include "core/datadir.h"
#include "app/shell.h"
#include "base/files.h"
#include "tests/support/recording_shell.h"

namespace {

using base::Json;

// The types of the output variables decide what each argument must be: here a string, then a
// boolean. The number of arguments is checked as well, and an error that converts to false means
// everything was decoded.
TEST(Args, CountsAndTypesGiveExactMessages) {
  std::string id;
  bool on = false;
  EXPECT_EQ(base::args({Json("visualfx")}, id, on).message(), "expected 2 arguments, got 1");
  EXPECT_EQ(base::args({Json("visualfx"), Json("yes")}, id, on).message(),
            "expected a boolean, got a string");
  EXPECT_FALSE(base::args({Json("visualfx"), Json(true)}, id, on));
  EXPECT_EQ(id, "visualfx");
  EXPECT_TRUE(on);
  // The first bad value stops decoding: the second is never looked at.
  std::string later = "untouched";
  EXPECT_EQ(base::args({Json(1), Json(2)}, id, later).message(), "expected a string, got a number");
  EXPECT_EQ(later, "untouched");
}

TEST(Bridge, AnswersAsResolveScripts) {
  const struct {
    std::string name, args, script;
  } cases[] = {
      {"elevation", "[]", R"(window.__resolve(7,{"admin":true},null))"},
      // Arguments that are not an array count as none.
      {"elevation", R"({"a":1})", R"(window.__resolve(7,{"admin":true},null))"},
      {"nope", "[]", R"(window.__resolve(7,null,"unknown action \"nope\""))"},
      {"a\"<b>", "[]", R"(window.__resolve(7,null,"unknown action \"a\\\"\u003cb\u003e\""))"},
      // A megabyte of nesting is refused before anything copies it.
      {"elevation", std::string(1 << 20, '['),
       R"(window.__resolve(7,null,"invalid JSON: nested more than 200 levels deep"))"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::answerCall(7, c.name, c.args), c.script) << c.name;
}

TEST(Bridge, EscapesPageCharactersInResultsAndErrors) {
  // Both slots are filled so that one call shows the escaping of each. The bytes E2 80 A8 are
  // U+2028, a line separator that older JavaScript engines do not accept raw inside a string
  // literal, and a raw </script> could end an enclosing script element.
  const base::Reply reply{Json("</script>&"), base::Error("bad \xE2\x80\xA8 line")};
  EXPECT_EQ(app::resolveScript(3, reply),
            R"(window.__resolve(3,"\u003c/script\u003e\u0026","bad \u2028 line"))");
}

TEST(Bridge, InvokeAnswersOnTheWindowThreadToTheLoadThatCalled) {
  testsupport::RecordingShell shell;
  app::setWindowHost(&shell);
  app::bindInvoke(shell);
  shell.callBound("invoke", Json::array({41, "elevation", "[]"}), "first");
  shell.callBound("invoke", Json::array({42, "nope", "[]"}), "second");
  // The comma ends the id, so the prefix cannot match a longer one such as 410. Waiting for both
  // answers also means that both are recorded before the lists are copied below.
  EXPECT_EQ(shell.waitForScript("window.__resolve(41,"),
            R"(window.__resolve(41,{"admin":true},null))");
  EXPECT_EQ(shell.waitForScript("window.__resolve(42,"),
            R"(window.__resolve(42,null,"unknown action \"nope\""))");
  const auto scripts = shell.scripts();
  const auto loads = shell.loads();
  // The two answers may arrive in either order, so each script is matched to its load by its id
  // and not by its position.
  for (size_t i = 0; i < scripts.size(); ++i)
    EXPECT_EQ(loads[i], scripts[i].starts_with("window.__resolve(41,") ? "first" : "second");
  EXPECT_TRUE(shell.evaluatedOnWindowThread());
  // The host was given the address of a local shell, so it is cleared before that shell goes out
  // of scope.
  app::setWindowHost(nullptr);
}

TEST(Bridge, AMalformedInvokeIsAnsweredWithAnErrorWhenItsIdCanBeRead) {
  testsupport::RecordingShell shell;
  app::setWindowHost(&shell);
  app::bindInvoke(shell);
  // The tail of the expected script after the id, including the parenthesis that closes the call.
  const std::string malformed =
      R"(null,"malformed call: expected an id, an action name and its arguments as JSON text"))";
  shell.callBound("invoke", Json::array({51, "elevation"}));
  // The arguments must arrive as JSON text, so a real array is refused even though it is valid
  // JSON.
  shell.callBound("invoke", Json::array({52, "elevation", Json::array()}));
  shell.callBound("invoke", Json::array({nullptr, "elevation", "[]"}));  // no id to answer
  shell.callBound("invoke", Json::array({53, "elevation", "[]"}));
  EXPECT_EQ(shell.waitForScript("window.__resolve(51,"), "window.__resolve(51," + malformed);
  EXPECT_EQ(shell.waitForScript("window.__resolve(52,"), "window.__resolve(52," + malformed);
  EXPECT_NE(shell.waitForScript("window.__resolve(53,"), "");
  // Four calls give three scripts: 51 and 52 with the error, 53 with its answer, and none for the
  // null id.
  EXPECT_EQ(shell.scripts().size(), 3u);
  app::setWindowHost(nullptr);
}

TEST(Bridge, AFaultAnswersUnexpectedErrorReleasesTheLockAndWritesNoLine) {
  base::removeTree(core::logPath());
  // The row carries the name of an action that does write a log line on success, so a missing line
  // can only come from the fault.
  const app::ActionRow faulty{
      "cleanJunk", [](const base::RawArgs&) -> base::Reply { throw std::runtime_error("boom"); },
      app::Lock::locked};
  const base::Reply reply = app::runAction(&faulty, "cleanJunk", {});
  EXPECT_TRUE(reply.result.is_null());
  EXPECT_EQ(reply.error.message(), "unexpected error: boom");

  const app::ActionRow next{"cleanJunk",
                            [](const base::RawArgs&) {
                              return base::replyWith(std::map<std::string, int64_t>{{"a", 1}});
                            },
                            app::Lock::locked};
  // Runs on another thread so that the wait has a limit, and so that a lock which lets its own
  // thread in again could not hide that it was kept.
  auto answer =
      std::async(std::launch::async, [&] { return app::runAction(&next, "cleanJunk", {}); });
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the action lock was kept";
  EXPECT_FALSE(answer.get().error);
  const auto entries = core::readActivity();
  // The one entry belongs to the second run; the run that threw added none.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].action, "Cleaned up");
}

TEST(Bridge, LockedActionsRunOneAfterAnotherWhileFreeOnesAnswerAtOnce) {
  std::mutex m;
  std::vector<std::string> order;
  const auto note = [&](const std::string& s) {
    std::lock_guard g(m);
    order.push_back(s);
  };
  // firstStarted tells the test that the first handler is running and so holds the lock; gate
  // keeps it there until the test lets go.
  std::promise<void> gate, firstStarted;
  auto gateOpen = gate.get_future().share();
  const app::ActionRow first{"releaseMemory",
                             [&](const base::RawArgs&) {
                               note("first start");
                               firstStarted.set_value();
                               gateOpen.wait();
                               note("first end");
                               return base::Reply{};
                             },
                             app::Lock::locked};
  const app::ActionRow second{"closeApps",
                              [&](const base::RawArgs&) {
                                note("second start");
                                return base::Reply{};
                              },
                              app::Lock::locked};
  const app::ActionRow free{
      "boostStatus", [&](const base::RawArgs&) { return base::replyWith(true); }, app::Lock::free};

  auto a = std::async(std::launch::async, [&] { return app::runAction(&first, "x", {}); });
  // Without this wait the second action could take the lock first and the expected order would not
  // hold.
  firstStarted.get_future().wait();
  auto b = std::async(std::launch::async, [&] { return app::runAction(&second, "x", {}); });
  // The lock-free action answers while the first locked one still holds the lock.
  EXPECT_EQ(app::runAction(&free, "x", {}).result, Json(true));
  std::this_thread::sleep_for(
      std::chrono::milliseconds(200));  // give the second a chance to jump the queue
  gate.set_value();
  a.get();
  b.get();
  // Both futures have been collected, so no other thread touches the list and it can be read
  // without the mutex.
  EXPECT_EQ(order, (std::vector<std::string>{"first start", "first end", "second start"}));
}

TEST(Bridge, ACallThatWaitsForTheLockIsToldWhenItWaitsAndWhenItStarts) {
  std::promise<void> gate, firstStarted;
  auto gateOpen = gate.get_future().share();
  // This handler notes nothing, so the list holds only what the second action and the callbacks
  // add.
  const app::ActionRow first{"revertAll",
                             [&](const base::RawArgs&) {
                               firstStarted.set_value();
                               gateOpen.wait();
                               return base::Reply{};
                             },
                             app::Lock::locked};
  std::mutex m;
  std::vector<std::string> heard;
  const auto note = [&](const std::string& s) {
    std::lock_guard g(m);
    heard.push_back(s);
  };
  const app::ActionRow second{"setGame",
                              [&](const base::RawArgs&) {
                                note("handler");
                                return base::Reply{};
                              },
                              app::Lock::locked};
  const app::ActionRow free{"timer", [](const base::RawArgs&) { return base::Reply{}; },
                            app::Lock::free};
  const auto told = [&](const char* who) {
    // The label is captured by value because the parameter is gone by the time the callback runs.
    // Any state other than started is noted as waiting.
    return [&, who](app::LockState state) {
      note(std::string(who) + (state == app::LockState::started ? " started" : " waits"));
    };
  };

  // Nothing holds the lock: nobody is told anything.
  app::runAction(&second, "x", {}, told("alone"));
  auto a = std::async(std::launch::async, [&] { return app::runAction(&first, "x", {}); });
  firstStarted.get_future().wait();
  auto b =
      std::async(std::launch::async, [&] { return app::runAction(&second, "x", {}, told("b")); });
  // A lock-free action never waits, so it is not told either.
  app::runAction(&free, "x", {}, told("free"));
  // Polls for up to two seconds (200 times 10 ms) until b reports that it waits. The mutex is
  // released before each sleep, or b could not add its note.
  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard g(m);
      if (heard.size() == 2) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::lock_guard g(m);
    // The single "handler" comes from the run that met no lock. b has not started yet, and the
    // lock-free call left no note.
    EXPECT_EQ(heard, (std::vector<std::string>{"handler", "b waits"}));
  }
  gate.set_value();
  a.get();
  b.get();
  // Once the gate opens, b hears that it has started before its own handler runs.
  EXPECT_EQ(heard, (std::vector<std::string>{"handler", "b waits", "b started", "handler"}));
  EXPECT_EQ(app::lockWaitScript(12, app::LockState::waiting), "window.__waiting(12)");
  EXPECT_EQ(app::lockWaitScript(12, app::LockState::waitingOtherCopy),
            "window.__waiting(12,\"copy\")");
  EXPECT_EQ(app::lockWaitScript(12, app::LockState::started), "window.__started(12)");
}

TEST(LogAction, WritesTheTableLinesAndNothingForOtherActions) {
  // The detail is built from the result. For cleanJunk the byte counts are added up: 1048576 +
  // 524288 = 1572864, which is 1.5 MB at 1048576 bytes each. Actions with a null result have a
  // fixed detail, and E2 86 92 is the arrow between the two process counts.
  const struct {
    std::string action;
    Json result;
    std::string title, detail;
  } cases[] = {
      {"cleanJunk", Json::parse(R"({"temp":1048576,"shaders":524288})"), "Cleaned up",
       "1.5 MB freed"},
      {"applyMany",
       Json::parse(R"([{"name":"a","ok":true},{"name":"b","ok":false},{"name":"c","ok":true}])"),
       "Applied tweaks", "3 tweaks turned on"},
      {"undoMany", Json::parse(R"([{"name":"a","ok":true}])"), "Undid tweaks",
       "1 tweaks restored to their original settings"},
      {"closeApps",
       Json::parse(
           R"({"closed":["Discord","Steam"],"failed":[],"processesBefore":120,"processesAfter":111,"ramFreed":5})"),
       "Closed apps", "Discord, Steam (processes 120 \xE2\x86\x92 111)"},
      {"stopServices",
       Json::parse(
           R"({"results":[],"stopped":4,"keptOff":0,"ramFreed":0,"processesBefore":90,"processesAfter":86})"),
       "Stopped services", "4 stopped, processes 90 \xE2\x86\x92 86"},
      {"releaseMemory", Json::parse(R"({"trimmed":17})"), "Released memory", "trimmed 17 apps"},
      {"repair", nullptr, "Repair", "Ran DISM and SFC"},
      {"restorePoint", nullptr, "Restore point", "Created a System Restore point"},
      {"fnApply", nullptr, "Fortnite", "Applied graphics settings"},
      {"fnRestore", nullptr, "Fortnite", "Restored original graphics settings"},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so the single entry found is the one this case wrote.
    base::removeTree(core::logPath());
    app::logAction(c.action, c.result);
    const auto entries = core::readActivity();
    ASSERT_EQ(entries.size(), 1u) << c.action;
    EXPECT_EQ(entries[0].action, c.title);
    EXPECT_EQ(entries[0].detail, c.detail);
  }
  base::removeTree(core::logPath());
  // Actions that do have a log line still write none when their list is empty; the two after them
  // have no line whatever the result.
  app::logAction("applyMany", Json::array());
  app::logAction("undoMany", Json::array());
  app::logAction("setTweak", Json::object());
  app::logAction("elevation", Json::object());
  EXPECT_TRUE(core::readActivity().empty());
}

TEST(ActionTable, NamesEachActionOnceWithAHandlerAndTheFixedLockFreeSet) {
  const std::set<std::string> lockFree = {
      "usage",      "system",       "presets",          "revertPreview", "closableApps",
      "apps",       "boostStatus",  "unneededServices", "timer",         "games",
      "fnStatus",   "fnTexStatus",  "potatoStatus",     "nvStatus",      "pingTest",
      "dnsBench",   "dnsHasBackup", "scanJunk",         "bloat",         "installables",
      "installApp", "startup",      "checkUpdate",      "cleanupReport", "startupCheck",
      "elevation",  "runAsAdmin",   "fullscreen",       "openURL",       "openDiscord",
      "activity"};
  std::set<std::string> seen;
  for (const auto& row : app::actionTable()) {
    EXPECT_TRUE(seen.insert(row.name).second) << "twice: " << row.name;
    EXPECT_TRUE(static_cast<bool>(row.handler)) << row.name;
    // Compares both ways: a free row must be in the list, and a row that is in the list must be
    // free.
    EXPECT_EQ(row.lock == app::Lock::free, lockFree.count(row.name) == 1) << row.name;
  }
  // Counts distinct names. Adding an action means raising this number and, if it takes no lock,
  // adding its name to the set above.
  EXPECT_EQ(seen.size(), 70u);
}

}  // namespace

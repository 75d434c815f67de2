// A window shell for tests: a window thread that runs dispatched functions in order and
// records every script evaluated in the page, with the page load it went to.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shell.h"

namespace testsupport {

class RecordingShell : public app::WindowShell {
 public:
  RecordingShell();
  ~RecordingShell() override;

  void setSize(int, int, bool) override {}
  void bind(const std::string& name,
            std::function<void(const base::Json&, const app::PageLoad&)> fn) override;
  void init(const std::string&) override {}
  void setHtml(const std::string&) override {}
  base::Error run() override { return {}; }
  bool dispatch(std::function<void()> fn) override;
  void eval(const std::string& script) override { evalIn("", script); }
  void evalIn(const app::PageLoad& load, const std::string& script) override;
  HWND__* window() override { return nullptr; }
  void terminate() override {}
  void destroy() override {}

  // Calls a bound function as the page load would, on the window thread.
  void callBound(const std::string& name, const base::Json& args,
                 const app::PageLoad& from = "load-1");
  // Waits until a script starting with prefix was evaluated; returns it, or "" on time-out.
  std::string waitForScript(const std::string& prefix,
                            std::chrono::milliseconds limit = std::chrono::seconds(20));
  std::vector<std::string> scripts();
  // The load each script went to ("" for the live page), in the order evaluated.
  std::vector<std::string> loads();
  // Whether every script so far was evaluated on the window thread.
  bool evaluatedOnWindowThread();

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::string> scripts_;
  std::vector<std::string> loads_;
  std::map<std::string, std::function<void(const base::Json&, const app::PageLoad&)>> bound_;
  bool stopping_ = false;
  bool offThread_ = false;
  std::thread thread_;
};

}  // namespace testsupport

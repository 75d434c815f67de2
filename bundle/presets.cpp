#include "bundle/presets.h"

#include <functional>
#include <set>

#include "tweaks/tweak_list.h"

namespace bundle {

namespace {

using Ids = std::vector<std::string>;

const Ids kEssentials = {"menudelay", "startupdelay", "gamemode", "gamedvr", "stickykeys",
                         "edge",      "widgets",      "adid",     "bing",    "ads",
                         "tailored",  "lockscreen",   "consumer", "scoobe",  "settingsads",
                         "tipsnotif", "deliveryopt",  "fileext",  "endtask", "norestart"};
const Ids kGaming = {"boostmode",  "usbsuspend",  "nicpower", "niceee",        "hags",
                     "timerres",   "keyrepeat",   "gamebar",  "powerthrottle", "fnpriority",
                     "dvrpolicy",  "maintenance", "kbdqueue", "mousequeue",    "nicwake",
                     "telemtasks", "werpolicy",   "ceip",     "nvoptout"};
const Ids kMaxFps = {
    "coreparking", "minproc",          "boostmode",     "pcieaspm",    "diskidle",    "dyntick",
    "nicirq",      "kbdqueue",         "svc_hyperv",    "svc_alljoyn", "svc_lltd",    "svc_qwave",
    "svc_tapi",    "svc_troubleshoot", "svc_wmpnet",    "svc_winrm",   "svc_gamedvr", "svchost",
    "fso",         "bgapps",           "pagingexec",    "lastaccess",  "fastboot",    "mousequeue",
    "hibernate",   "copilot",          "svc_fax",       "svc_maps",    "svc_retail",  "svc_wap",
    "svc_wer",     "svc_wallet",       "svc_remotereg", "svc_nvtel",   "svc_sysmain", "memcompress",
    "mpo",         "nicirq",           "edgetelemetry", "appcompat"};
const Ids kPrivacy = {"deliveryopt",   "llmnr",     "svc_wap",       "svc_wer",
                      "svc_remotereg", "svc_nvtel", "svc_inventory", "svc_wap2"};
const Ids kClean = {"darkmode",    "classicmenu", "endtask",  "thispc",     "searchbox",
                    "taskview",    "snapflyout",  "widgets",  "copilot",    "ads",
                    "settingsads", "tipsnotif",   "searchhl", "lockscreen", "fileext"};

// Builds a list from parts, keeping each id once at its first place.
class List {
 public:
  List& add(const Ids& ids) {
    for (const std::string& id : ids)
      if (seen_.insert(id).second) ids_.push_back(id);
    return *this;
  }
  Ids take() { return std::move(ids_); }

 private:
  Ids ids_;
  std::set<std::string> seen_;
};

Ids idsWhere(const std::vector<tweaks::Tweak>& catalogue,
             const std::function<bool(const tweaks::Tweak&)>& keep) {
  Ids ids;
  for (const tweaks::Tweak& t : catalogue)
    if (keep(t)) ids.push_back(t.ID);
  return ids;
}

}  // namespace

std::vector<preset> presetsOf(const std::vector<tweaks::Tweak>& catalogue) {
  const Ids recommended = idsWhere(catalogue, [](const tweaks::Tweak& t) { return t.Recommended; });
  const Ids gaming = List().add(recommended).add(kGaming).take();
  const Ids quiet = idsWhere(catalogue, [](const tweaks::Tweak& t) {
    return (t.Cat == 0 || t.Cat == 1 || t.Cat == 4) && t.Note.empty();
  });
  const Ids laptop =
      List()
          .add(idsWhere(catalogue,
                        [](const tweaks::Tweak& t) {
                          return t.Recommended && t.ID != "powerplan" && t.ID != "usbsuspend";
                        }))
          .add({"bgapps", "copilot", "fastboot"})
          .take();
  const Ids privacy =
      List()
          .add(idsWhere(catalogue, [](const tweaks::Tweak& t) { return t.Cat == 3; }))
          .add(kPrivacy)
          .take();
  return {
      {"essentials", "Essentials",
       "Only changes with no downside: no delays, no ads, no pop-ups mid-game. Safe on any PC.",
       List().add(kEssentials).take()},
      {"recommended", "Recommended",
       "The same set the Optimize button applies. Faster, quieter Windows for everyday use and "
       "gaming.",
       recommended},
      {"gaming", "Gaming",
       "Recommended, plus the latency and scheduling tweaks competitive players use. Built for a "
       "desktop gaming PC.",
       gaming},
      {"maxfps", "Max FPS",
       "Everything in Gaming, plus disables background services and features you can live "
       "without. The most aggressive preset.",
       List().add(gaming).add(kMaxFps).add(quiet).take()},
      {"laptop", "Laptop",
       "Recommended tweaks without the ones that drain your battery, plus stops background apps.",
       laptop},
      {"privacy", "Privacy",
       "Turns off telemetry, tracking, ads and data collection everywhere Tessarune can.", privacy},
      {"clean", "Clean desktop",
       "A tidier Windows 11: dark mode, classic right-click menu, no clutter on the taskbar.",
       List().add(kClean).take()},
  };
}

std::vector<preset> presets() {
  return presetsOf(tweaks::tweakList());
}

}  // namespace bundle

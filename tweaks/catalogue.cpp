#include "tweaks/catalogue.h"

#include <map>

#include "tweaks/catalogue_parts.h"
#include "tweaks/computed.h"
#include "tweaks/function_tweaks.h"
#include "tweaks/sealed.h"

namespace tweaks {

namespace {

Tweak fromText(const TweakText& text) {
  Tweak t;
  t.ID = text.id;
  t.Name = text.name;
  t.Desc = text.desc;
  t.Cat = text.cat;
  t.Recommended = text.recommended;
  t.Note = text.note;
  return t;
}

}  // namespace

Tweak fixedTweak(const TweakText& text, std::vector<RegChange> changes) {
  Tweak t = fromText(text);
  t.Changes = [changes = std::move(changes)] { return changes; };
  return t;
}

Tweak sealedTweak(const TweakText& text) {
  Tweak t = fromText(text);
  t.Changes = [id = text.id] { return sealedChanges(id); };
  return t;
}

Tweak computedTweak(const TweakText& text, ChangesFn changes) {
  Tweak t = fromText(text);
  t.Changes = std::move(changes);
  if (text.id == "svchost") t.StatusFn = svcHostIsOn;
  return t;
}

Tweak adapterTweak(const TweakText& text, std::vector<std::string> properties) {
  Tweak t = fromText(text);
  t.Changes = [properties = std::move(properties)] { return adapterPropertyChanges(properties); };
  return t;
}

Tweak functionTweak(const TweakText& text) {
  Tweak t = fromText(text);
  FunctionBehaviours b = functionBehaviours(text.id);
  t.ApplyFn = std::move(b.apply);
  t.UndoFn = std::move(b.undo);
  t.StatusFn = std::move(b.status);
  return t;
}

const std::vector<std::string>& catalogueOrder() {
  static const std::vector<std::string> order = {
      "powerplan",
      "powerthrottle",
      "visualfx",
      "menudelay",
      "startupdelay",
      "bgapps",
      "edge",
      "widgets",
      "hibernate",
      "gamemode",
      "gamedvr",
      "mmcss",
      "prioritysep",
      "hags",
      "mouseaccel",
      "fso",
      "stickykeys",
      "keyrepeat",
      "windowedopt",
      "gamebar",
      "timerres",
      "nagle",
      "netthrottle",
      "deliveryopt",
      "telemetry",
      "adid",
      "bing",
      "ads",
      "copilot",
      "fileext",
      "activity",
      "tailored",
      "lockscreen",
      "svchost",
      "lastaccess",
      "pagingexec",
      "fastboot",
      "fastshutdown",
      "maintenance",
      "pointerspeed",
      "fnpriority",
      "norestart",
      "dvrpolicy",
      "mousequeue",
      "dns",
      "llmnr",
      "consumer",
      "scoobe",
      "settingsads",
      "tipsnotif",
      "searchhl",
      "apptrack",
      "recentfiles",
      "inking",
      "speech",
      "location",
      "cortana",
      // 58-87: the first group of service tweaks
      "svc_fax",
      "svc_maps",
      "svc_retail",
      "svc_wap",
      "svc_wer",
      "svc_wallet",
      "svc_parental",
      "svc_insider",
      "svc_phone",
      "svc_remotereg",
      "svc_nvtel",
      "svc_geo",
      "svc_sysmain",
      "svc_search",
      "svc_print",
      "svc_pca",
      "svc_trk",
      "svc_diaghub",
      "svc_offline",
      "svc_ics",
      "svc_xboxacc",
      "svc_cdp",
      "svc_dps",
      "svc_iphlp",
      "svc_netdisc",
      "svc_rdp",
      "svc_dusm",
      "svc_inventory",
      "svc_updaters",
      "svc_xbox",
      "darkmode",
      "classicmenu",
      "endtask",
      "thispc",
      "hiddenfiles",
      "searchbox",
      "taskview",
      "leftstart",
      "seconds",
      "numlock",
      "snapflyout",
      "coreparking",
      "minproc",
      "boostmode",
      "usbsuspend",
      "pcieaspm",
      "diskidle",
      "dyntick",
      "memcompress",
      "reservedstorage",
      "8dot3",
      "kbdqueue",
      "mpo",
      "nodriverupd",
      "deferupdates",
      "nicpower",
      "niceee",
      "nicirq",
      "nicwake",
      "ceip",
      "appcompat",
      "werpolicy",
      "cloudclip",
      "cloudsearch",
      "onlinetips",
      "langlist",
      "edgetelemetry",
      "nvoptout",
      "inkworkspace",
      "verbose",
      "noshake",
      "telemtasks",
      // 130-181: the second group of service tweaks
      "svc_hyperv",
      "svc_alljoyn",
      "svc_alg",
      "svc_smartcard",
      "svc_filehist",
      "svc_backup",
      "svc_lltd",
      "svc_iscsi",
      "svc_natauth",
      "svc_nettcp",
      "svc_netlogon",
      "svc_branchcache",
      "svc_qwave",
      "svc_rasauto",
      "svc_routing",
      "svc_rpcloc",
      "svc_snmp",
      "svc_tapi",
      "svc_troubleshoot",
      "svc_tzauto",
      "svc_uev",
      "svc_wcn",
      "svc_wmpnet",
      "svc_winrm",
      "svc_payments",
      "svc_perception",
      "svc_retaildemo2",
      "svc_wap2",
      "svc_sms",
      "svc_dialog",
      "svc_wephost",
      "svc_shpam",
      "svc_gamedvr",
      "svc_messaging",
      "svc_contacts",
      "svc_clipboard",
      "svc_cast",
      "svc_cdpuser",
      "svc_wifidirect",
      "svc_hotspot",
      "svc_sensors",
      "svc_biometric",
      "svc_scan",
      "svc_portable",
      "svc_bluetoothaudio",
      "svc_vpn",
      "svc_seclogon",
      "svc_time",
      "svc_printworkflow",
      "svc_capture",
      "svc_adobe",
      "svc_razer",
      "hvci",
      "foreground",
      "fastclose",
      "qos",
      "recall",
      "feedback",
      "startrecs",
  };
  return order;
}

std::vector<Tweak> buildCatalogue() {
  std::map<std::string, Tweak> byId;
  for (auto part : {performanceTweaks, gamingTweaks, networkTweaks, privacyTweaks, serviceTweaks,
                    interfaceTweaks})
    for (Tweak& t : part()) byId.emplace(t.ID, std::move(t));
  std::vector<Tweak> list;
  list.reserve(catalogueOrder().size());
  for (const std::string& id : catalogueOrder()) {
    auto it = byId.find(id);
    if (it != byId.end()) list.push_back(std::move(it->second));
  }
  return list;
}

}  // namespace tweaks

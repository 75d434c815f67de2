// The "Performance" category (0).
#include "tweaks/catalogue_parts.h"
#include "tweaks/computed.h"

namespace tweaks {

std::vector<Tweak> performanceTweaks() {
  const std::string personalize =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  const std::string edge = "SOFTWARE\\Policies\\Microsoft\\Edge";
  const std::string fileSystem = "SYSTEM\\CurrentControlSet\\Control\\FileSystem";
  return {
      functionTweak({"powerplan", "Ultimate Performance power plan", 0, kRec,
                     "Uses more power - not ideal on a laptop running on battery.",
                     "Switches to the Ultimate Performance power plan, so the CPU never slows down "
                     "to save power."}),
      sealedTweak({"powerthrottle", "Disable power throttling", 0, false,
                   "Reduces laptop battery life.",
                   "Stops Windows slowing down background apps to save power."}),
      fixedTweak(
          {"visualfx", "Reduce animations & transparency effects", 0, kRec, "",
           "Turns off window/taskbar animations, Peek and list shadows. Keeps font smoothing so "
           "text stays sharp."},
          {dw(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VisualEffects",
              "VisualFXSetting", 3),
           sz(HKCU, "Control Panel\\Desktop\\WindowMetrics", "MinAnimate", "0"),
           dw(HKCU, kAdvanced, "TaskbarAnimations", 0),
           dw(HKCU, kAdvanced, "ListviewAlphaSelect", 0), dw(HKCU, kAdvanced, "ListviewShadow", 0),
           dw(HKCU, "Software\\Microsoft\\Windows\\DWM", "EnableAeroPeek", 0),
           dw(HKCU, personalize, "EnableTransparency", 0)}),
      fixedTweak({"menudelay", "Instant menus", 0, kRec, "",
                  "Removes the 400 ms delay before menus open."},
                 {sz(HKCU, "Control Panel\\Desktop", "MenuShowDelay", "0")}),
      fixedTweak({"startupdelay", "Remove startup app delay", 0, kRec, "",
                  "Starts your startup apps right after sign-in instead of holding them back for a "
                  "few seconds."},
                 {dw(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Serialize",
                     "StartupDelayInMSec", 0)}),
      sealedTweak({"bgapps", "Disable background Store apps", 0, false,
                   "Some apps (e.g. Mail, Phone Link) won't notify you until opened.",
                   "Stops Store apps running in the background when you're not using them."}),
      fixedTweak(
          {"edge", "Stop Edge running in the background", 0, kRec, "",
           "Stops Microsoft Edge preloading at sign-in and staying open after you close it."},
          {dw(HKLM, edge, "StartupBoostEnabled", 0), dw(HKLM, edge, "BackgroundModeEnabled", 0)}),
      fixedTweak({"widgets", "Disable Widgets", 0, kRec, "",
                  "Removes the Widgets board and its news feed, which run in the background."},
                 {dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\Dsh", "AllowNewsAndInterests", 0)}),
      functionTweak({"hibernate", "Turn off hibernation", 0, false,
                     "Also turns off Fast Startup and the Hibernate option.",
                     "Deletes the hibernation file, which frees disk space the size of a large "
                     "part of your RAM."}),
      computedTweak({"svchost", "Fewer processes (group services)", 0, false,
                     "Takes effect after a restart. If one service crashes, the others in its "
                     "group restart with it.",
                     "Lets Windows run related services together in one process again, so far "
                     "fewer processes run."},
                    svcHostChanges),
      fixedTweak({"lastaccess", "Stop updating 'last opened' times on files", 0, false, "",
                  "Stops NTFS writing the time a file was last opened on every read, saving small "
                  "disk writes."},
                 {dw(HKLM, fileSystem, "NtfsDisableLastAccessUpdate", 2147483649u)}),
      sealedTweak({"pagingexec", "Keep Windows core in RAM", 0, false,
                   "Best with 16 GB of RAM or more. Needs a restart.",
                   "Keeps Windows' kernel and drivers in memory instead of letting them be paged "
                   "out to disk."}),
      sealedTweak({"fastboot", "Turn off Fast Startup", 0, false,
                   "Booting from off takes a few seconds longer.",
                   "Makes shutting down a real shutdown, so every start begins fresh. Fixes many "
                   "driver and update problems."}),
      sealedTweak({"fastshutdown", "Faster shutdown", 0, false,
                   "An app that's frozen at shutdown closes without asking you to save.",
                   "Windows waits 2 seconds instead of 5 for services to stop at shutdown and "
                   "closes hung apps by itself."}),
      sealedTweak({"maintenance", "Turn off automatic maintenance", 0, false,
                   "Run Clean up and drive optimization yourself now and then.",
                   "Stops Windows running disk clean-up, scans and optimisation on its own while "
                   "the PC is idle."}),
      functionTweak({"coreparking", "Disable CPU core parking", 0, false,
                     "More power use and heat. Best on desktops.",
                     "Keeps every CPU core awake in the current power plan, so none has to wake up "
                     "when a game needs it."}),
      functionTweak({"minproc", "Minimum CPU speed 100%", 0, false,
                     "Higher idle temperatures and power use.",
                     "Sets the current power plan's minimum processor state to 100%, so the CPU "
                     "never clocks down."}),
      functionTweak({"boostmode", "Aggressive CPU boost", 0, false, "",
                     "Sets the current power plan's processor boost mode to Aggressive, so the CPU "
                     "boosts sooner and more often."}),
      functionTweak({"usbsuspend", "Disable USB selective suspend", 0, kRec,
                     "Slightly shorter laptop battery life.",
                     "Stops Windows putting idle USB devices to sleep, which can make mice and "
                     "headsets drop out."}),
      functionTweak({"pcieaspm", "Disable PCIe power saving", 0, false, "Slightly more power use.",
                     "Turns off Link State Power Management in the current power plan, so graphics "
                     "cards and SSDs never drop into low-power states."}),
      functionTweak({"diskidle", "Never turn off hard drives", 0, false, "",
                     "Keeps drives spinning in the current power plan, so there's no delay while a "
                     "sleeping drive starts up."}),
      functionTweak(
          {"memcompress", "Disable memory compression", 0, false,
           "Only turn on with 16 GB of RAM or more. Needs a restart.",
           "Stops Windows compressing memory, which saves CPU time when you have plenty of RAM."}),
      functionTweak(
          {"reservedstorage", "Free reserved storage", 0, false,
           "Can't change while an update is installing. Updates may need free space later.",
           "Gives back the several gigabytes of disk space Windows keeps reserved for updates."}),
      fixedTweak({"8dot3", "Stop creating 8.3 short file names", 0, kRec, "",
                  "Stops NTFS making old DOS-style short names for every new file, which speeds up "
                  "folders with many files."},
                 {dw(HKLM, fileSystem, "NtfsDisable8dot3NameCreation", 1)}),
      sealedTweak({"deferupdates", "Security updates only", 0, false,
                   "You'll get new Windows features about a year late.",
                   "Holds back Windows feature updates for 365 days while security updates still "
                   "install."}),
      sealedTweak({"hvci", "Turn off Memory Integrity (Core isolation)", 0, false,
                   "Lowers protection against malicious drivers. Some anti-cheats (FACEIT, "
                   "sometimes VALORANT) ask for it to be on. Needs a restart.",
                   "Turns off virtualisation-based code integrity checks, which can cost a few "
                   "percent of gaming performance."}),
      fixedTweak({"fastclose", "Close frozen apps faster", 0, kRec,
                  "Apps with unsaved work are closed at sign-out and shutdown without asking you "
                  "to save.",
                  "Windows ends apps that stop responding after 2 seconds instead of 5, and "
                  "doesn't wait as long at shutdown."},
                 {sz(HKCU, "Control Panel\\Desktop", "HungAppTimeout", "2000"),
                  sz(HKCU, "Control Panel\\Desktop", "WaitToKillAppTimeout", "2000"),
                  sz(HKCU, "Control Panel\\Desktop", "AutoEndTasks", "1")}),
  };
}

}  // namespace tweaks

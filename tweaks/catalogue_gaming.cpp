// The "Gaming & latency" category (1).
#include "tweaks/catalogue_parts.h"
#include "tweaks/computed.h"
#include "tweaks/input_refresh.h"

namespace tweaks {

namespace {
void refreshMouse() {
  applyMouseFromRegistry();
}
void refreshKeyboard() {
  applyKeyboardFromRegistry();
}

Tweak withAfter(Tweak t, void (*after)()) {
  t.After = after;
  return t;
}
}  // namespace

std::vector<Tweak> gamingTweaks() {
  const std::string games = std::string(kSystemProfile) + "\\Tasks\\Games";
  const std::string gameConfig = "System\\GameConfigStore";
  const std::string mouse = "Control Panel\\Mouse";
  const std::string keyboard = "Control Panel\\Keyboard";
  const std::string accessibility = "Control Panel\\Accessibility\\";
  return {
      fixedTweak({"gamemode", "Enable Game Mode", 1, kRec, "",
                  "Lets Windows give a running game priority and hold back Windows Update work "
                  "while you play."},
                 {dw(HKCU, "Software\\Microsoft\\GameBar", "AutoGameModeEnabled", 1),
                  dw(HKCU, "Software\\Microsoft\\GameBar", "AllowAutoGameMode", 1)}),
      fixedTweak(
          {"gamedvr", "Disable Game DVR background recording", 1, kRec, "",
           "Stops Windows recording gameplay in the background for clips, which costs frames."},
          {dw(HKCU, gameConfig, "GameDVR_Enabled", 0),
           dw(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "AppCaptureEnabled",
              0)}),
      fixedTweak(
          {"mmcss", "Game priority scheduling (MMCSS)", 1, kRec, "",
           "Gives games a higher CPU and GPU priority in the multimedia scheduler and keeps less "
           "CPU time back for background work."},
          {dw(HKLM, kSystemProfile, "SystemResponsiveness", 10), dw(HKLM, games, "GPU Priority", 8),
           dw(HKLM, games, "Priority", 6), sz(HKLM, games, "Scheduling Category", "High"),
           sz(HKLM, games, "SFIO Priority", "High")}),
      fixedTweak({"prioritysep", "Foreground app priority boost", 1, kRec, "",
                  "Gives the window you're using shorter, more frequent CPU time slices "
                  "(Win32PrioritySeparation = 0x26)."},
                 {dw(HKLM, "SYSTEM\\CurrentControlSet\\Control\\PriorityControl",
                     "Win32PrioritySeparation", 38)}),
      sealedTweak({"hags", "Hardware-accelerated GPU scheduling", 1, false,
                   "Needs a restart and a GPU/driver that supports it.",
                   "Lets the graphics card manage its own memory and scheduling, which can lower "
                   "latency."}),
      withAfter(
          fixedTweak({"mouseaccel", "Disable mouse acceleration", 1, kRec, "",
                      "Turns off 'Enhance pointer precision', so the pointer moves the same "
                      "distance however fast you move the mouse."},
                     {sz(HKCU, mouse, "MouseSpeed", "0"), sz(HKCU, mouse, "MouseThreshold1", "0"),
                      sz(HKCU, mouse, "MouseThreshold2", "0")}),
          refreshMouse),
      fixedTweak({"fso", "Disable fullscreen optimizations (global)", 1, false, "",
                  "Runs fullscreen games in true exclusive fullscreen instead of Windows' "
                  "optimised borderless mode."},
                 {dw(HKCU, gameConfig, "GameDVR_FSEBehaviorMode", 2),
                  dw(HKCU, gameConfig, "GameDVR_HonorUserFSEBehaviorMode", 1),
                  dw(HKCU, gameConfig, "GameDVR_FSEBehavior", 2)}),
      fixedTweak({"stickykeys", "Disable Sticky Keys pop-up", 1, kRec, "",
                  "Stops the Sticky, Filter and Toggle Keys prompts from popping up when you press "
                  "Shift or Num Lock repeatedly in a game."},
                 {sz(HKCU, accessibility + "StickyKeys", "Flags", "506"),
                  sz(HKCU, accessibility + "Keyboard Response", "Flags", "122"),
                  sz(HKCU, accessibility + "ToggleKeys", "Flags", "58")}),
      withAfter(
          fixedTweak(
              {"keyrepeat", "Fastest keyboard repeat", 1, false, "",
               "Sets the shortest delay before a held key repeats and the fastest repeat rate."},
              {sz(HKCU, keyboard, "KeyboardDelay", "0"),
               sz(HKCU, keyboard, "KeyboardSpeed", "31")}),
          refreshKeyboard),
      computedTweak({"windowedopt", "Optimizations for windowed games", 1, kRec, "",
                     "Turns on Windows' flip-model presentation for windowed and borderless games, "
                     "for lower latency close to fullscreen."},
                    windowedOptChanges),
      sealedTweak(
          {"gamebar", "Disable Xbox Game Bar overlay", 1, false,
           "Win+G won't open Game Bar until you switch this back. While on, it replaces your own "
           "list of turned-off Win+ shortcuts.",
           "Stops the Xbox Game Bar overlay opening from Win+G or a controller's Xbox button."}),
      sealedTweak({"timerres", "Global timer resolution", 1, false,
                   "Slightly higher power use. Needs a restart.",
                   "Lets a game's request for a finer system timer apply to the whole PC again, as "
                   "on Windows 10."}),
      withAfter(fixedTweak({"pointerspeed", "Set pointer speed to 6/11 (1:1)", 1, kRec, "",
                            "Sets the pointer speed slider to the middle notch, where one mouse "
                            "count moves the pointer one pixel."},
                           {sz(HKCU, mouse, "MouseSensitivity", "10")}),
                refreshMouse),
      sealedTweak({"fnpriority", "Run Fortnite at high CPU priority", 1, false,
                   "Applies the next time Fortnite starts.",
                   "Makes Windows start Fortnite with high CPU priority every time."}),
      fixedTweak({"norestart", "No update restarts while you're signed in", 1, kRec, "",
                  "Stops Windows Update restarting the PC by itself while someone is signed in."},
                 {dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\Windows\\WindowsUpdate\\AU",
                     "NoAutoRebootWithLoggedOnUsers", 1)}),
      fixedTweak({"dvrpolicy", "Block Game DVR completely", 1, false, "",
                  "Turns off game recording and broadcasting for every user through policy."},
                 {dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\Windows\\GameDVR", "AllowGameDVR", 0)}),
      sealedTweak({"mousequeue", "Smaller mouse buffer", 1, false,
                   "Needs a restart. Switch back if the cursor ever skips.",
                   "Shrinks the mouse driver's input queue from 100 to 20 entries, so mouse input "
                   "is handled sooner."}),
      functionTweak({"dyntick", "Disable dynamic tick", 1, false,
                     "Needs a restart. Slightly more power use. BitLocker is paused for one "
                     "restart so it won't ask for your recovery key.",
                     "Keeps the system timer ticking at a steady rate instead of pausing when "
                     "idle, for more consistent frame times."}),
      sealedTweak({"kbdqueue", "Smaller keyboard buffer", 1, false, "Needs a restart.",
                   "Shrinks the keyboard driver's input queue from 100 to 20 entries, so key "
                   "presses are handled sooner."}),
      sealedTweak({"mpo", "Disable multiplane overlay (MPO)", 1, false,
                   "Only helps if you have those problems. Needs a restart.",
                   "Turns off multiplane overlay, a common cause of flicker, black screens and "
                   "stutter in borderless games."}),
      fixedTweak({"nodriverupd", "Stop Windows Update replacing drivers", 1, kRec,
                  "Update drivers yourself (NVIDIA app, AMD Adrenalin, or your PC maker's site).",
                  "Stops Windows Update installing older or generic drivers over the ones you "
                  "chose, such as your graphics driver."},
                 {dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\Windows\\WindowsUpdate",
                     "ExcludeWUDriversInQualityUpdate", 1)}),
      fixedTweak({"foreground", "Let games take focus instantly", 1, kRec,
                  "Any app may take the focus while you play.",
                  "Lets a game or app you just started come to the front at once instead of "
                  "flashing on the taskbar."},
                 {dw(HKCU, "Control Panel\\Desktop", "ForegroundLockTimeout", 0)}),
  };
}

}  // namespace tweaks

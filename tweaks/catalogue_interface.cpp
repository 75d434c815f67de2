// The "Interface" category (5).
#include "tweaks/catalogue_parts.h"

namespace tweaks {

std::vector<Tweak> interfaceTweaks() {
  const std::string personalize =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  return {
      fixedTweak(
          {"darkmode", "Dark mode", 5, false, "", "Switches Windows and apps to the dark theme."},
          {dw(HKCU, personalize, "AppsUseLightTheme", 0),
           dw(HKCU, personalize, "SystemUsesLightTheme", 0)}),
      functionTweak({"classicmenu", "Classic right-click menu", 5, false,
                     "Restart Explorer (button above) to see it.",
                     "Brings back the full Windows 10 right-click menu without the 'Show more "
                     "options' step."}),
      fixedTweak(
          {"endtask", "'End task' on taskbar right-click", 5, kRec, "",
           "Adds 'End task' to the taskbar's right-click menu, to close a frozen app without Task "
           "Manager."},
          {dw(HKCU, std::string(kAdvanced) + "\\TaskbarDeveloperSettings", "TaskbarEndTask", 1)}),
      fixedTweak({"thispc", "Open File Explorer to This PC", 5, false, "",
                  "File Explorer opens on your drives instead of Home."},
                 {dw(HKCU, kAdvanced, "LaunchTo", 1)}),
      fixedTweak({"hiddenfiles", "Show hidden files", 5, false, "",
                  "Shows hidden files and folders in File Explorer."},
                 {dw(HKCU, kAdvanced, "Hidden", 1)}),
      fixedTweak({"searchbox", "Hide taskbar search box", 5, false, "",
                  "Removes the search box from the taskbar. Press Start and type to search."},
                 {dw(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Search",
                     "SearchboxTaskbarMode", 0)}),
      fixedTweak({"taskview", "Hide Task View button", 5, false, "",
                  "Removes the Task View button from the taskbar. Win+Tab still works."},
                 {dw(HKCU, kAdvanced, "ShowTaskViewButton", 0)}),
      fixedTweak({"leftstart", "Start button on the left", 5, false, "",
                  "Moves the Start button and taskbar icons to the left, as in Windows 10."},
                 {dw(HKCU, kAdvanced, "TaskbarAl", 0)}),
      fixedTweak({"seconds", "Show seconds on the clock", 5, false, "",
                  "Shows seconds in the taskbar clock."},
                 {dw(HKCU, kAdvanced, "ShowSecondsInSystemClock", 1)}),
      fixedTweak({"numlock", "Num Lock on at startup", 5, false, "",
                  "Turns Num Lock on when Windows starts."},
                 {sz(HKCU, "Control Panel\\Keyboard", "InitialKeyboardIndicators", "2")}),
      fixedTweak({"snapflyout", "Hide snap layouts pop-up", 5, false, "",
                  "Stops the snap layouts pop-up appearing when you hover over a window's maximise "
                  "button."},
                 {dw(HKCU, kAdvanced, "EnableSnapAssistFlyout", 0)}),
      fixedTweak({"verbose", "Detailed startup and shutdown messages", 5, false, "",
                  "Shows what Windows is doing during startup, shutdown and sign-in, instead of "
                  "just 'Please wait'."},
                 {dw(HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                     "VerboseStatus", 1)}),
      fixedTweak({"noshake", "Disable Aero Shake", 5, false, "",
                  "Stops other windows minimising when you shake a window's title bar."},
                 {dw(HKCU, kAdvanced, "DisallowShaking", 1)}),
      fixedTweak({"startrecs", "Clean Start menu", 5, kRec, "",
                  "Hides the Recommended section and account notifications in the Start menu."},
                 {dw(HKCU, kAdvanced, "Start_AccountNotifications", 0),
                  dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\Windows\\Explorer",
                     "HideRecommendedSection", 1)}),
  };
}

}  // namespace tweaks

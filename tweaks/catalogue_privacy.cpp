// The "Privacy & debloat" category (3).
#include "tweaks/catalogue_parts.h"

namespace tweaks {

std::vector<Tweak> privacyTweaks() {
  const std::string policies = "SOFTWARE\\Policies\\Microsoft\\Windows\\";
  const std::string userPolicies = "Software\\Policies\\Microsoft\\Windows\\";
  const std::string cv = "Software\\Microsoft\\Windows\\CurrentVersion\\";
  const std::string searchSettings = cv + "SearchSettings";
  const std::string input = "Software\\Microsoft\\InputPersonalization";
  const std::string edge = "SOFTWARE\\Policies\\Microsoft\\Edge";
  const std::string cdm = kContentDelivery;
  return {
      fixedTweak({"telemetry", "Reduce telemetry", 3, kRec, "",
                  "Sets diagnostic data to the lowest level and disables the Connected User "
                  "Experiences and Telemetry service (DiagTrack)."},
                 {dw(HKLM, policies + "DataCollection", "AllowTelemetry", 0),
                  dw(HKLM, "SYSTEM\\CurrentControlSet\\Services\\DiagTrack", "Start", 4)}),
      fixedTweak({"adid", "Disable advertising ID", 3, kRec, "",
                  "Stops apps using your advertising ID to show personalised ads."},
                 {dw(HKCU, cv + "AdvertisingInfo", "Enabled", 0)}),
      fixedTweak({"bing", "Remove Bing web results from Start search", 3, kRec, "",
                  "Start search shows only results from your PC, without Bing web suggestions."},
                 {dw(HKCU, cv + "Search", "BingSearchEnabled", 0),
                  dw(HKCU, userPolicies + "Explorer", "DisableSearchBoxSuggestions", 1)}),
      fixedTweak(
          {"ads", "Disable tips, suggestions & auto-installed apps", 3, kRec, "",
           "Stops Windows installing sponsored apps by itself and showing suggestions in Start and "
           "Settings."},
          {dw(HKCU, cdm, "SilentInstalledAppsEnabled", 0),
           dw(HKCU, cdm, "SystemPaneSuggestionsEnabled", 0), dw(HKCU, cdm, "SoftLandingEnabled", 0),
           dw(HKCU, cdm, "SubscribedContent-338388Enabled", 0),
           dw(HKCU, cdm, "SubscribedContent-338389Enabled", 0),
           dw(HKCU, cdm, "SubscribedContent-353694Enabled", 0),
           dw(HKCU, cdm, "SubscribedContent-353696Enabled", 0),
           dw(HKCU, kAdvanced, "Start_IrisRecommendations", 0)}),
      fixedTweak({"copilot", "Disable Copilot & Recall", 3, false, "",
                  "Turns off Windows Copilot and Recall's AI snapshots for your account and hides "
                  "the Copilot button."},
                 {dw(HKCU, userPolicies + "WindowsCopilot", "TurnOffWindowsCopilot", 1),
                  dw(HKCU, userPolicies + "WindowsAI", "DisableAIDataAnalysis", 1),
                  dw(HKCU, kAdvanced, "ShowCopilotButton", 0)}),
      fixedTweak({"fileext", "Show file extensions", 3, kRec, "",
                  "Shows endings like .exe and .pdf in File Explorer, so a disguised file can't "
                  "fool you."},
                 {dw(HKCU, kAdvanced, "HideFileExt", 0)}),
      fixedTweak({"activity", "Disable activity history", 3, kRec, "",
                  "Stops Windows collecting and uploading the apps, files and sites you use."},
                 {dw(HKLM, policies + "System", "EnableActivityFeed", 0),
                  dw(HKLM, policies + "System", "PublishUserActivities", 0),
                  dw(HKLM, policies + "System", "UploadUserActivities", 0)}),
      fixedTweak({"tailored", "Disable tailored experiences & feedback pop-ups", 3, kRec, "",
                  "Stops Microsoft using your diagnostic data for personal tips and ads, and stops "
                  "feedback requests."},
                 {dw(HKCU, cv + "Privacy", "TailoredExperiencesWithDiagnosticDataEnabled", 0),
                  dw(HKCU, "Software\\Microsoft\\Siuf\\Rules", "NumberOfSIUFInPeriod", 0)}),
      fixedTweak({"lockscreen", "Remove lock screen tips & fun facts", 3, kRec, "",
                  "Removes the tips, fun facts and ads shown on the lock screen."},
                 {dw(HKCU, cdm, "RotatingLockScreenOverlayEnabled", 0),
                  dw(HKCU, cdm, "SubscribedContent-338387Enabled", 0)}),
      fixedTweak({"consumer", "Block sponsored apps for new accounts", 3, kRec, "",
                  "Stops Windows adding sponsored apps and games when a new account signs in."},
                 {dw(HKLM, policies + "CloudContent", "DisableWindowsConsumerFeatures", 1)}),
      fixedTweak({"scoobe", "Stop 'finish setting up your PC' screens", 3, kRec, "",
                  "Stops the full-screen prompts after updates that push Microsoft accounts, "
                  "OneDrive and Microsoft 365."},
                 {dw(HKCU, cv + "UserProfileEngagement", "ScoobeSystemSettingEnabled", 0)}),
      fixedTweak({"settingsads", "Remove suggestions in Settings", 3, kRec, "",
                  "Removes the suggested content and offers in the Settings app."},
                 {dw(HKCU, cdm, "SubscribedContent-338393Enabled", 0),
                  dw(HKCU, cdm, "SubscribedContent-353698Enabled", 0)}),
      fixedTweak(
          {"tipsnotif", "Turn off tips notifications", 3, kRec, "",
           "Stops the notifications with tips and suggestions for using Windows."},
          {dw(HKCU, cv + "Notifications\\Settings\\Windows.SystemToast.Suggested", "Enabled", 0)}),
      fixedTweak(
          {"searchhl", "Remove search highlights", 3, false, "",
           "Removes the daily pictures and trending topics from the search box and search page."},
          {dw(HKCU, searchSettings, "IsDynamicSearchBoxEnabled", 0)}),
      fixedTweak({"apptrack", "Stop tracking which apps you open", 3, false, "",
                  "Stops Windows recording app launches to fill Start and search with your "
                  "most-used apps."},
                 {dw(HKCU, kAdvanced, "Start_TrackProgs", 0)}),
      fixedTweak(
          {"recentfiles", "Hide recent files", 3, false, "",
           "Stops Start, File Explorer and jump lists showing the files you opened recently."},
          {dw(HKCU, kAdvanced, "Start_TrackDocs", 0)}),
      fixedTweak(
          {"inking", "Stop typing & handwriting data collection", 3, false, "",
           "Stops Windows learning from what you type and write, and collecting your contacts for "
           "it."},
          {dw(HKCU, input, "RestrictImplicitTextCollection", 1),
           dw(HKCU, input, "RestrictImplicitInkCollection", 1),
           dw(HKCU, input + "\\TrainedDataStore", "HarvestContacts", 0),
           dw(HKCU, "Software\\Microsoft\\Personalization\\Settings", "AcceptedPrivacyPolicy", 0)}),
      sealedTweak({"speech", "Turn off online speech recognition", 3, false,
                   "Voice typing and voice access stop working.",
                   "Stops your voice being sent to Microsoft's online speech service."}),
      sealedTweak({"location", "Turn off location for all apps", 3, false,
                   "Weather, Maps and Find My Device won't know where you are.",
                   "Denies every app access to this PC's location."}),
      fixedTweak({"cortana", "Disable Cortana", 3, false, "",
                  "Turns off Cortana for every user through policy."},
                 {dw(HKLM, policies + "Windows Search", "AllowCortana", 0)}),
      fixedTweak({"ceip", "Disable Customer Experience Program", 3, kRec, "",
                  "Stops Windows sending usage statistics for the Customer Experience Improvement "
                  "Program."},
                 {dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\SQMClient\\Windows", "CEIPEnable", 0)}),
      fixedTweak({"appcompat", "Disable app compatibility telemetry", 3, kRec,
                  "Also turns off Steps Recorder.",
                  "Stops Windows taking an inventory of your apps and sending compatibility data."},
                 {dw(HKLM, policies + "AppCompat", "AITEnable", 0),
                  dw(HKLM, policies + "AppCompat", "DisableInventory", 1),
                  dw(HKLM, policies + "AppCompat", "DisableUAR", 1)}),
      fixedTweak(
          {"werpolicy", "Turn off Windows Error Reporting", 3, false, "",
           "Stops Windows sending crash and error reports to Microsoft."},
          {dw(HKLM, "SOFTWARE\\Microsoft\\Windows\\Windows Error Reporting", "Disabled", 1)}),
      fixedTweak({"cloudclip", "Stop syncing your clipboard to the cloud", 3, kRec, "",
                  "Keeps what you copy on this PC instead of syncing it to your other devices."},
                 {dw(HKLM, policies + "System", "AllowCrossDeviceClipboard", 0)}),
      fixedTweak({"cloudsearch", "Stop cloud content in search", 3, kRec, "",
                  "Search stops showing content from your Microsoft and work accounts and keeps no "
                  "search history on this device."},
                 {dw(HKCU, searchSettings, "IsMSACloudSearchEnabled", 0),
                  dw(HKCU, searchSettings, "IsAADCloudSearchEnabled", 0),
                  dw(HKCU, searchSettings, "IsDeviceSearchHistoryEnabled", 0)}),
      fixedTweak({"onlinetips", "Turn off online tips in Settings", 3, kRec, "",
                  "Stops Settings downloading tips and help content from Microsoft."},
                 {dw(HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer",
                     "AllowOnlineTips", 0)}),
      fixedTweak(
          {"langlist", "Hide your language list from websites", 3, kRec, "",
           "Stops websites reading your list of languages to tailor content."},
          {dw(HKCU, "Control Panel\\International\\User Profile", "HttpAcceptLanguageOptOut", 1)}),
      fixedTweak({"edgetelemetry", "Reduce Microsoft Edge data collection", 3, kRec, "",
                  "Stops Microsoft Edge sending usage, personalisation and diagnostic data and "
                  "asking for feedback."},
                 {dw(HKLM, edge, "MetricsReportingEnabled", 0),
                  dw(HKLM, edge, "PersonalizationReportingEnabled", 0),
                  dw(HKLM, edge, "UserFeedbackAllowed", 0), dw(HKLM, edge, "DiagnosticData", 0)}),
      fixedTweak({"nvoptout", "Opt out of NVIDIA data collection", 3, false, "",
                  "Tells the NVIDIA Control Panel not to send usage data."},
                 {dw(HKLM, "SOFTWARE\\NVIDIA Corporation\\NvControlPanel2\\Client",
                     "OptInOrOutPreference", 0)}),
      fixedTweak({"inkworkspace", "Disable Windows Ink Workspace", 3, false, "",
                  "Removes the Windows Ink pen workspace and its taskbar button."},
                 {dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\WindowsInkWorkspace",
                     "AllowWindowsInkWorkspace", 0)}),
      functionTweak({"telemtasks", "Disable telemetry scheduled tasks", 3, kRec, "",
                     "Disables the scheduled tasks that collect compatibility and usage data in "
                     "the background."}),
      fixedTweak(
          {"recall", "Turn off Recall snapshots", 3, kRec,
           "Removes the Recall component and deletes the snapshots it saved. Needs a restart.",
           "Stops Recall saving snapshots of your screen, for your account and the whole PC."},
          {dw(HKCU, userPolicies + "WindowsAI", "DisableAIDataAnalysis", 1),
           dw(HKLM, policies + "WindowsAI", "DisableAIDataAnalysis", 1),
           dw(HKLM, policies + "WindowsAI", "AllowRecallEnablement", 0)}),
      fixedTweak({"feedback", "No feedback pop-ups", 3, kRec, "",
                  "Stops Windows asking for feedback and showing feedback notifications."},
                 {dw(HKCU, "Software\\Microsoft\\Siuf\\Rules", "NumberOfSIUFInPeriod", 0),
                  dw(HKLM, policies + "DataCollection", "DoNotShowFeedbackNotifications", 1)}),
  };
}

}  // namespace tweaks

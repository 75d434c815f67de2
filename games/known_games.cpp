#include "games/known_games.h"

namespace games {

const std::map<std::string, std::string, std::less<>>& knownGames() {
  static const std::map<std::string, std::string, std::less<>> games = {
      {"fortniteclient-win64-shipping.exe", "Fortnite"},
      {"robloxplayerbeta.exe", "Roblox"},
      {"valorant-win64-shipping.exe", "VALORANT"},
      {"cs2.exe", "Counter-Strike 2"},
      {"r5apex.exe", "Apex Legends"},
      {"r5apex_dx12.exe", "Apex Legends"},
      {"overwatch.exe", "Overwatch 2"},
      {"cod.exe", "Call of Duty"},
      {"rocketleague.exe", "Rocket League"},
      {"gta5.exe", "GTA V"},
      {"gta5_enhanced.exe", "GTA V"},
      {"marvel-win64-shipping.exe", "Marvel Rivals"},
      {"minecraft.windows.exe", "Minecraft"},
      {"fragpunk.exe", "FragPunk"},
      {"deltaforceclient-win64-shipping.exe", "Delta Force"},
      {"thefinals.exe", "THE FINALS"},
      {"eldenring.exe", "Elden Ring"},
  };
  return games;
}

}  // namespace games

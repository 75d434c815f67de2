// The games the program knows by their exe names: what the library lists when one runs, and
// what the boost treats as a game.
#pragma once

#include <map>
#include <string>

namespace games {

// Lower-case exe name to the game's display name.
const std::map<std::string, std::string, std::less<>>& knownGames();

}  // namespace games

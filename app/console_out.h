// Standard output for a program built without a console: the handle it was started with when
// its output is redirected, else the console of the program that started it, when there is one.
#pragma once

#include <string>

namespace app {

// Looks for somewhere to write; without either, what is printed goes nowhere.
void attachOutput();

// Writes the text as it stands (UTF-8 to a file or pipe, UTF-16 to a console).
void printText(const std::string& text);

// Writes one line and a line break.
void printLine(const std::string& line);

}  // namespace app

// Links planted from Linux: Wine cannot make junctions or symbolic links from Windows code, but
// shows a Linux symbolic link inside the prefix as a link (a directory link as a directory with
// the reparse-point attribute).
#pragma once

#include <string>

namespace testsupport {

// The Linux path of a file or folder of the prefix, from Wine's own mapping.
std::string unixPath(const std::string& path);

// A symbolic link at `link` to `target`, made with ln -s; waits until Wine sees it.
void plantLink(const std::string& link, const std::string& target);
void removeLink(const std::string& link);
// Renames a file or folder to path + ".away" from Linux, where no Windows sharing mode can stop
// it: the first half of swapping it for a link.
void moveAside(const std::string& path);

}  // namespace testsupport

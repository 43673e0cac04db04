// Where a picture of the screen (Print Screen) goes: the user's pictures
// folder as the XDG user directories name it (XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs), else the
// current directory; and a file name there that is not taken yet.
#pragma once

#include <string>
#include <string_view>

namespace hosts {

// The XDG_PICTURES_DIR line of a user-dirs.dirs text, with $HOME at its
// start replaced by `home`: "$HOME/Pictures" or an absolute path, quoted.
// Empty when the text has none, or one in another form.
std::string pictures_folder_in(std::string_view user_dirs, std::string_view home);

// The folder from the environment and the file system: the named folder
// where it exists, else the current directory.
std::string pictures_folder();

// "bbs-intro-STAMP.png" in `folder`, or with "-2", "-3" and on added where
// that file exists already. `stamp` is the moment (20270102-163000).
std::string free_picture_path(std::string const& folder, std::string_view stamp);

}  // namespace hosts

// What the command line tells the program about a board's caller: a drop
// file to read (--door FILE), or a telnet connection on standard input and
// output (--telnet). Neither: the intro is not shown to a caller.
#pragma once

#include <string>

namespace hosts::bbs {

struct BoardSettings {
    // --door FILE; empty when not a door.
    std::string door_file;
    // --telnet.
    bool telnet = false;

    bool for_a_caller() const { return telnet || !door_file.empty(); }
};

}  // namespace hosts::bbs

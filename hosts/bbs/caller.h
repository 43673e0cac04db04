// The run for a board's caller: --door FILE and --telnet.
//
// --door FILE reads the drop file (door_file.h) and reaches the caller as it
// says: comm type 2 with a handle that is an open socket, by telnet on that
// socket; comm type 0, or 2 with handle -1 or one that is not open (a board
// that bridges the caller through a pseudo-terminal writes that), on
// standard input and output; comm type 1, on the serial line the handle is,
// as raw bytes. --telnet: standard input and output are one TCP connection
// from inetd, xinetd or systemd (Accept=yes).
//
// Keys come only from the caller, never from /dev/tty, and a caller can do
// nothing but watch and press a key. TERM and the locale are not read; the
// bytes are code page 437 unless --charset says otherwise. The caller's
// minutes left cap the run as --duration does; an ASCII-only caller
// (emulation 0) gets a short plain-text screen with the board's texts and
// the run ends at a key or after 10 s. A socket or serial line is left open
// as it was found: the board goes on with the same caller.
//
// Telnet: the size comes from the client's NAWS report, waited for at most
// a second; writes never wait (a caller who stops reading misses frames),
// the connection's end (end of file, reset, broken pipe) ends the run at
// once, and under --telnet a connection that takes nothing for 10 s is
// given up by the system (TCP_USER_TIMEOUT), so a caller gone for good ends
// the run too.
//
// The test hook BBS_INTRO_TEST_MINUTE (seconds, as --duration takes them)
// sets how long one of the caller's minutes lasts.
//
// Exit status: 0 when the caller pressed a key, the time ran out or the
// caller hung up; 1 when the intro could not be shown (a handle that cannot
// be used, a write that failed before the first picture); 2 for a drop file
// that cannot be read; 128+N after signal N.
//
// Dependencies: POSIX sockets, poll, termios; the terminal host.
#pragma once

#include "hosts/bbs/board_settings.h"
#include "hosts/common/run_settings.h"
#include "hosts/terminal_picture/terminal_settings.h"
#include "intro/banner_typer.h"

namespace hosts::bbs {

// Runs the intro for the caller `board` names; returns the exit status.
int run_for_caller(
    BoardSettings const& board, TerminalSettings terminal, RunSettings run, intro::BannerTexts const& texts);

}  // namespace hosts::bbs

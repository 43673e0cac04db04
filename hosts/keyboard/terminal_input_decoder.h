// Bytes from a terminal in raw mode, decoded into PC keystrokes, plus the
// code page 437 <-> Unicode mapping the decoder (and any text renderer) uses.
//
// The decoder takes one key at a time from the front of a buffer. A key
// whose terminal form has a name on the PC keyboard goes through
// translate_key, so the terminal host reports what the graphical host reports
// for the same key and modifiers. It understands:
// - single bytes: printable ASCII as the US key that types it, CR as Enter,
//   LF as Ctrl+Enter, TAB, DEL and BS as Backspace, the other control bytes
//   as Ctrl with a letter or with 2 (NUL), \ ] 6 -;
// - UTF-8: a character code page 437 has (or a look-alike of one) becomes
//   that byte with scan code 0 (what the Alt+keypad entry produces on a PC);
//   other characters, and
//   invalid UTF-8 one byte at a time, are consumed and give nothing;
// - ESC followed by a key: Alt with that key; a lone ESC: the Esc key;
// - CSI and SS3 key sequences of xterm, tmux/screen, rxvt and the Linux
//   console: cursor and editing keys, F1-F12, keypad application keys, the
//   xterm modifier parameter (1 + Shift 1 + Alt 2 + Ctrl 4, Meta 8 read as
//   Alt), rxvt's ^ $ @ finals and lower-case arrows, ESC before a sequence
//   as Alt, and the CSI 27;m;k~ and CSI k;m u forms of modified keys
//   (xterm's modifyOtherKeys, the kitty keyboard protocol, whose keypad
//   keys have code points of their own);
// - any other CSI or SS3 sequence is consumed up to its final byte and gives
//   nothing.
//
// Limits: CSI 25~ to 34~ are read as rxvt does (F13-F20 = Shift+F3 to
// Shift+F10; the Linux console numbers them from Shift+F1); ESC ESC not
// followed by a sequence is two Esc presses, not Alt+Esc; ESC before a UTF-8
// character is the Esc key; mouse reports are not recognised (their payload
// would read as keys), so the host must not turn mouse reporting on.
#pragma once

#include "intro/pc_keystroke.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace keyboard {

struct DecodeResult {
    // Bytes taken from the front of the buffer; 0 when `need_more` is set.
    std::size_t consumed = 0;
    // The keystroke, or nothing for bytes that decode to no PC key.
    std::optional<intro::PcKeystroke> key;
    // The buffer holds only the start of a sequence (and `more_may_follow`
    // was set): read more and call again with the longer buffer.
    bool need_more = false;

    friend bool operator==(DecodeResult const&, DecodeResult const&) = default;
};

// Decodes exactly one key from the front of `bytes`. With `more_may_follow`
// set, an incomplete sequence (a lone ESC among them) asks for more; once the
// caller has waited for the rest (about 30 ms) it calls again with
// `more_may_follow` clear, and the bytes are taken for what they are: a lone
// ESC is the Esc key, ESC [ is Alt+[, a cut-off sequence is dropped. Never
// consumes more than one key's bytes, so the caller may read byte by byte.
// An empty buffer gives consumed 0, no key, need_more clear.
DecodeResult decode_terminal_input(std::span<std::uint8_t const> bytes, bool more_may_follow);

// The character code page 437 shows for `code`: the graphic forms for the
// control codes 0x01-0x1F and 0x7F (0x01 is U+263A, 0x7F is U+2302), U+0000
// for the blank 0x00, U+00A0 for the blank 0xFF.
char32_t cp437_to_unicode(std::uint8_t code);

// The code page 437 byte for `character`: ASCII (controls included) maps to
// itself; everything else as intro::code_page_437_byte maps it (the graphic
// forms to their control codes, the look-alikes to the glyph that shows
// them). Nothing for a character code page 437 cannot show.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

}  // namespace keyboard

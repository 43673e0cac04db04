// Text from outside (a path, an option's value) inside the hosts' one-line
// messages: quoted, with everything a terminal would act on written out.
#pragma once

#include <string>
#include <string_view>

namespace hosts {

// `text` in single quotes. Control characters (C0, DEL and the C1 range),
// bytes that are not UTF-8, the backslash and the quote are written as
// escapes (\n, \t, \r, \\, \', \xHH), and the invisible characters that
// change the line around them (direction overrides and isolates, zero-width
// spaces, the byte order mark) as <U+202E>, so the message stays one line
// and the terminal shows it as it is; everything else is kept as it stands.
std::string quoted(std::string_view text);

// `text` as it stands where it holds nothing a terminal would act on (no
// control character, only UTF-8), otherwise quoted(text): for a name that
// leads a message ("FILE:LINE: ...") and for a library's message that may
// carry outside text.
std::string printable(std::string_view text);

}  // namespace hosts

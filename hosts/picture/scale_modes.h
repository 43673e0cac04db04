// How the picture is shaped and scaled: the 4:3 shape of the monitor or
// square pixels, and the sharp filter or plain nearest neighbour. The
// window, the page, the terminal's pixel pictures and the shared pictures
// all take them.
#pragma once

namespace hosts {

enum class AspectMode { four_by_three, square };
enum class ScaleFilter { sharp, nearest };

}  // namespace hosts

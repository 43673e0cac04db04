// How the picture is shaped and scaled: the 4:3 shape of the monitor or
// square pixels, and the sharp filter or plain nearest neighbour. The
// window, the page, the terminal's pixel pictures and the shared pictures
// all take them.
#pragma once

namespace hosts {

enum class AspectMode { four_by_three, square };
// crt: sharp, with each raster line's last screen line dimmed where the
// sharp filter's whole vertical factor gives a raster line two or more (a
// look of a monitor's scan lines; screenshots and recordings stay sharp).
enum class ScaleFilter { sharp, nearest, crt };

}  // namespace hosts

#!/usr/bin/python3
"""A plain X window for the window host to draw into, as a screen saver's
daemon makes one: mapped, filled with #123456, no keys selected. Prints its id (hex) on
standard output, then takes commands on standard input, one a line:
  resize W H     resizes it
  destroy        destroys it
and exits when standard input ends.

  x_test_window.py X Y WIDTH HEIGHT
"""
import sys

from Xlib import X, display


def main():
    x, y, width, height = (int(value) for value in sys.argv[1:5])
    connection = display.Display()
    screen = connection.screen()
    window = screen.root.create_window(
        x, y, width, height, 0, screen.root_depth,
        # A colour the intro never shows, scaled or not.
        background_pixel=0x123456,
        override_redirect=True,
        event_mask=X.StructureNotifyMask)
    window.map()
    connection.sync()
    print(hex(window.id), flush=True)
    for line in sys.stdin:
        words = line.split()
        if words[:1] == ["resize"]:
            window.configure(width=int(words[1]), height=int(words[2]))
        elif words[:1] == ["destroy"]:
            window.destroy()
        connection.sync()
        print("done", flush=True)


if __name__ == "__main__":
    main()

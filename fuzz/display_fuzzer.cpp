// Fuzzes the display layer: random sequences of GraphicsSurface and
// TextConsole operations with random arguments, refused ones included.
//
// Every operation is checked against the rules the layer promises, written
// here independently of its code:
// - an operation is refused exactly when its arguments are out of bounds,
//   and a refusal is always run-time error 5 naming that operation;
// - a refused operation changes nothing: the raster, every field of the
//   surface and the text cursor compare equal before and after;
// - plot_point changes at most the one pixel it maps to, only inside the
//   viewport, in the drawing colour (16..255 drawn as 15);
// - a viewport change draws only in the viewport and its one-pixel border,
//   clear_screen only in the viewport, in the background colour;
// - every accepted operation changes only the fields it is about (locate the
//   cursor, a world window the window's fields, ...), and a mode switch or a
//   new text grid starts from a black screen with the cursor home and no
//   viewport or world window;
// and AddressSanitizer sees every write outside the raster.
#include "display/graphics_surface.h"
#include "display/run_time_error.h"
#include "display/text_console.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

namespace {

using display::GraphicsSurface;
using display::TextConsole;

using fuzz::check;
using fuzz::fail;

// Everything observable about the surface and the console except the raster.
// Doubles are kept as their bits so that NaN compares equal to itself.
struct Fields {
    // fields_of fills these members by position, so a member added or moved here needs the same
    // change there. Swapping two neighbours of one type would still compile.
    std::int16_t screen_mode, text_columns, text_rows, cell_height, scroll_top, scroll_bottom;
    std::uint8_t foreground, background;
    std::int16_t view_left, view_top, view_right, view_bottom;
    bool view_set, view_absolute;
    std::int16_t origin_x, origin_y, span_x, span_y;
    bool window_active, window_y_down;
    // Compared as bits, an unchanged value means the very same double: 0.0 and -0.0 count as
    // different here, although they are equal as numbers.
    std::uint64_t world_x_min, world_x_max, world_y_min, world_y_max, scale_x, scale_y;
    display::PixelPoint last_point;
    display::Palette palette;
    std::int16_t cursor_row, cursor_column;

    // The defaulted comparison takes in each member, the palette and the last point too, so a new
    // field joins the checks for unchanged state as soon as it is declared.
    friend bool operator==(Fields const&, Fields const&) = default;
};

Fields fields_of(GraphicsSurface const& s, TextConsole const& c)
{
    return { s.screen_mode(), s.text_columns(), s.text_rows(), s.cell_height(), s.scroll_top(), s.scroll_bottom(),
        s.foreground_colour(), s.background_colour(), s.view_left(), s.view_top(), s.view_right(), s.view_bottom(),
        s.view_set(), s.view_absolute(), s.origin_x(), s.origin_y(), s.span_x(), s.span_y(), s.window_active(),
        s.window_y_down(), std::bit_cast<std::uint64_t>(s.world_x_min()), std::bit_cast<std::uint64_t>(s.world_x_max()),
        std::bit_cast<std::uint64_t>(s.world_y_min()), std::bit_cast<std::uint64_t>(s.world_y_max()),
        std::bit_cast<std::uint64_t>(s.scale_x()), std::bit_cast<std::uint64_t>(s.scale_y()), s.last_point(),
        s.palette(), c.cursor_row(), c.cursor_column() };
}

// Both corners are inclusive: left == right is one column, not an empty rectangle. The members are
// plain int so that a border one pixel outside the screen can be written as -1 without wrapping.
struct Rectangle {
    int left, top, right, bottom;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// plot_point is checked against this rectangle without a look at view_set. That works because
// after a fresh grid the view fields hold the whole screen, 0..639 by 0..349.
Rectangle viewport_of(Fields const& f)
{
    return { f.view_left, f.view_top, f.view_right, f.view_bottom };
}

// The raster scans below carry no coverage instrumentation: a traced
// comparison per pixel would cost more than the operations under test and
// tells the fuzzer nothing about them.
#define BBS_NO_COVERAGE __attribute__((no_sanitize("coverage")))

// Calls `on_change(x, y)` for every pixel that differs between the rasters.
// Rows are compared whole first: most operations change few of them.
template<typename OnChange>
BBS_NO_COVERAGE void for_each_change(display::Raster const& before, display::Raster const& after, OnChange&& on_change)
{
    for (int y = 0; y < display::raster_height; ++y) {
        auto const row = static_cast<std::size_t>(y * display::raster_width);
        // A pixel is one byte, so raster_width is also the byte count of a row. An equal row is
        // skipped here, and only a differing one is walked pixel by pixel.
        if (std::memcmp(before.data() + row, after.data() + row, display::raster_width) == 0)
            continue;
        for (int x = 0; x < display::raster_width; ++x) {
            if (before[row + static_cast<std::size_t>(x)] != after[row + static_cast<std::size_t>(x)])
                on_change(x, y);
        }
    }
}

// The callback cannot stop the scan, so the remaining changes are still visited after the first
// one outside. `outside` only goes from false to true and keeps the answer.
bool changed_outside(display::Raster const& before, display::Raster const& after, Rectangle allowed)
{
    bool outside = false;
    for_each_change(before, after, [&](int x, int y) { outside = outside || !allowed.contains(x, y); });
    return outside;
}

// Counts pixels whose value differs, not pixels written: one painted in the colour it already had
// adds nothing.
int count_changed(display::Raster const& before, display::Raster const& after)
{
    int count = 0;
    for_each_change(before, after, [&](int, int) { ++count; });
    return count;
}

// `area` is not clipped, so its corners must lie on the raster. The caller passes either the whole
// screen or a viewport, which check_invariants keeps on the screen.
BBS_NO_COVERAGE bool all_pixels_are(display::Raster const& raster, Rectangle area, std::uint8_t colour)
{
    bool all = true;
    for (int y = area.top; y <= area.bottom; ++y) {
        // `&=` reads each pixel of the area without branching on the result, and one mismatch
        // leaves `all` false for good.
        for (int x = area.left; x <= area.right; ++x)
            all &= raster[static_cast<std::size_t>(y * display::raster_width + x)] == colour;
    }
    return all;
}

// `omitted` is let through before the range is looked at, so it passes whatever its own value is.
// Of the other values 0 and 255 pass, -1 and 256 do not.
bool in_byte_range_or_omitted(std::int16_t value)
{
    return value == display::omitted || (value >= 0 && value <= 255);
}

// The low byte is taken first and limited to 15 afterwards, and the order matters: 200 gives 15,
// 256 gives 0, 263 gives 7, and -1 becomes 255 and so 15.
std::uint8_t expected_colour(std::int16_t colour)
{
    auto const low = static_cast<std::uint8_t>(colour & 0xFF);
    return low > 15 ? 15 : low;
}

// The position of an entry decides which input bytes select it, so reordering changes what
// existing inputs do. New operations go before `count`, which must stay last because step uses it
// as the modulus.
enum class Operation : std::uint8_t {
    set_screen_mode,
    clear_screen,
    set_text_size,
    set_viewport,
    set_world_window,
    plot_point,
    locate,
    set_text_colour,
    print_line,
    count
};

// clear_screen and print_line get the empty name. step never sets should_refuse for them, so a
// refusal of either breaks the check on should_refuse, which comes before the names are compared.
char const* place_of(Operation operation)
{
    switch (operation) {
    case Operation::set_screen_mode:
        return "graphics_surface.set_screen_mode";
    case Operation::set_text_size:
        return "graphics_surface.set_text_size";
    case Operation::set_viewport:
        return "graphics_surface.set_viewport";
    case Operation::set_world_window:
        return "graphics_surface.set_world_window";
    case Operation::plot_point:
        return "graphics_surface.plot_point";
    case Operation::locate:
        return "text_console.locate";
    case Operation::set_text_colour:
        return "text_console.set_text_colour";
    default:
        return "";
    }
}

// The surface is made afresh for every input, in the same storage each
// time: new pages for every input would make page faults the main cost.
alignas(GraphicsSurface) unsigned char g_surface_storage[sizeof(GraphicsSurface)];
// Holds the picture from before the current operation. Each step overwrites it, so it says nothing
// about earlier steps.
display::Raster g_saved_raster;
// The empty braces set each pixel to 0, the black that check_fresh_grid compares the whole screen
// with.
display::Raster const g_black_raster {};

// Ties the surface's lifetime to a scope although its memory is static. Only one may exist at a
// time, since each one builds its surface in the same storage.
struct FreshSurface {
    GraphicsSurface* surface = new (g_surface_storage) GraphicsSurface();

    // Declaring the copy constructor, even as deleted, takes away the implicit default
    // constructor, so it has to be asked for.
    FreshSurface() = default;
    FreshSurface(FreshSurface const&) = delete;
    FreshSurface& operator=(FreshSurface const&) = delete;
    // The object came from placement new, so its destructor is called by hand. `delete` would try
    // to free static storage.
    ~FreshSurface() { surface->~GraphicsSurface(); }
};

struct Harness {
    // Declared first, so the console lets go of the surface before it goes.
    FreshSurface fresh;
    // Members are initialised in the order they are declared: this pointer reads `fresh`, and the
    // console below reads this pointer, so the three must keep this order.
    GraphicsSurface* surface = fresh.surface;
    TextConsole console { *surface };
    display::Raster* saved_raster = &g_saved_raster;

    // Runs one operation chosen by the input: state and raster are saved, the call is made, then
    // the new state is compared with the saved one. A refusal must leave both alike; an accepted
    // call may differ only where its case below allows.
    void step(fuzz::FuzzInput& in)
    {
        // The remainder is below `count`, so the `count` cases of both switches are never entered
        // and only complete the list of enumerators. With nine operations, input byte 22 gives 4,
        // set_world_window.
        auto const operation = static_cast<Operation>(in.byte() % static_cast<std::uint8_t>(Operation::count));
        Fields const before = fields_of(*surface, console);
        *saved_raster = surface->pixels();
        bool const graphics_mode = before.screen_mode == display::graphics_mode_640x350;

        // Each case that can refuse must set this before it makes the call: the throw leaves the
        // switch at once, and an assignment after the call would be skipped.
        bool should_refuse = false;
        // Filled in by the operation for the checks after it.
        std::optional<display::PixelPoint> mapped;
        std::uint8_t plot_colour = 0;
        // Declared outside the `try` because the second switch needs the same arguments again to
        // work out what should have happened.
        std::int16_t a = 0, b = 0, c = 0, d = 0, fill = 0, border = 0;
        float fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;
        bool flag = false;

        std::optional<display::RunTimeError> refusal;
        try {
            switch (operation) {
            case Operation::set_screen_mode:
                a = in.int16();
                // A random 16-bit value seldom hits the one accepted mode, so the switch into
                // graphics mode comes mostly from the set-up chosen by the input's first byte.
                should_refuse = a != display::graphics_mode_640x350;
                surface->set_screen_mode(a);
                break;
            case Operation::clear_screen:
                surface->clear_screen();
                break;
            case Operation::set_text_size: {
                a = in.int16();
                b = in.int16();
                // An omitted argument keeps the current value, so on an 80x25 grid (omitted, 43)
                // asks for 80x43 and is accepted, while (80, 30) is refused.
                std::int16_t const columns = a == display::omitted ? before.text_columns : a;
                std::int16_t const rows = b == display::omitted ? before.text_rows : b;
                should_refuse = !in_byte_range_or_omitted(a) || !in_byte_range_or_omitted(b) || columns != 80
                    || (rows != 25 && rows != 43);
                surface->set_text_size(a, b);
                break;
            }
            case Operation::set_viewport: {
                // Each argument is read in a statement of its own. C++ leaves the order in which
                // call arguments are evaluated open, and the same input has to give the same
                // corners in every build.
                a = in.int16();
                b = in.int16();
                c = in.int16();
                d = in.int16();
                // One bit decides whether a colour is given at all, and only then are its two
                // bytes read. No value of fill or border makes the call refusable.
                fill = in.byte() & 1 ? in.int16() : display::omitted;
                border = in.byte() & 1 ? in.int16() : display::omitted;
                flag = in.byte() & 1;
                // As unsigned values negative corners become large: -1 turns into 65535, so the
                // upper limits 639 and 349 catch both ends of the range.
                auto const u = [](std::int16_t v) { return static_cast<std::uint16_t>(v); };
                // The corners may come in either order, but may not share a column or a row: (638,
                // 1) to (1, 328) is accepted, (5, 1) to (5, 328) is not.
                should_refuse = !graphics_mode || u(a) == u(c) || u(b) == u(d) || std::max(u(a), u(c)) > 639
                    || std::max(u(b), u(d)) > 349;
                surface->set_viewport(a, b, c, d, fill, border,
                    flag ? display::CoordinateMode::absolute : display::CoordinateMode::relative);
                break;
            }
            case Operation::set_world_window:
                fx1 = in.single();
                fy1 = in.single();
                fx2 = in.single();
                fy2 = in.single();
                flag = in.byte() & 1;
                // NaN is unequal to everything, itself included, so a window with NaN corners
                // counts as acceptable here. 0.0 and -0.0 are equal and are refused as a pair.
                should_refuse = !graphics_mode || fx1 == fx2 || fy1 == fy2;
                surface->set_world_window(
                    fx1, fy1, fx2, fy2, flag ? display::WorldYAxis::downward : display::WorldYAxis::upward);
                break;
            case Operation::plot_point:
                fx1 = in.single();
                fy1 = in.single();
                a = in.int16();
                should_refuse = !graphics_mode;
                // Asked for before the drawing, so that the mapping starts from the same state as
                // plot_point. The checks below hold plot_point to this answer.
                mapped = surface->map_point(fx1, fy1);
                plot_colour = expected_colour(a);
                surface->plot_point(fx1, fy1, a);
                break;
            case Operation::locate: {
                a = in.int16();
                b = in.int16();
                // The last text row lies below the scroll region but can still be located: with 43
                // rows the region ends at 42, and row 43 is accepted through the second condition.
                bool const row_ok = (a >= before.scroll_top && a <= before.scroll_bottom) || a == before.text_rows;
                should_refuse = !row_ok || b < 1 || b > before.text_columns;
                console.locate(a, b);
                break;
            }
            case Operation::set_text_colour:
                a = in.int16();
                should_refuse = a < 0 || a > 15;
                console.set_text_colour(a);
                break;
            case Operation::print_line: {
                // Up to 199 bytes is more than two rows of 80. Printed from column 50, where 31
                // cells are left, such a text first moves to the next row and then fills 80, 80
                // and 39 cells, scrolling where needed.
                std::size_t const length = in.byte() % 200;
                console.print_line(in.bytes(length));
                break;
            }
            case Operation::count:
                break;
            }
        } catch (display::RunTimeError const& error) {
            // The error is copied, since the caught object does not outlive its handler.
            refusal = error;
        } catch (...) {
            fail("an operation threw something other than a run-time error");
        }

        Fields const after = fields_of(*surface, console);
        display::Raster const& raster_before = *saved_raster;
        display::Raster const& raster_after = surface->pixels();

        if (refusal) {
            check(should_refuse, "an operation with acceptable arguments was refused");
            check(refusal->number() == display::RunTimeErrorNumber::illegal_function_call,
                "a refusal was not run-time error 5");
            check(std::strcmp(refusal->place(), place_of(operation)) == 0, "a refusal names the wrong place");
            // Equality with the state before also covers the invariants, which were checked when
            // that state was accepted, so the refused path returns without calling
            // check_invariants.
            check(after == before, "a refused operation changed a field");
            check(raster_after == raster_before, "a refused operation changed the raster");
            return;
        }
        check(!should_refuse, "an operation with out-of-bounds arguments was not refused");

        check_invariants(after);
        // The full comparison is made once here and shared by the cases that must not draw.
        bool const raster_same = raster_after == raster_before;
        // `expected` starts as the fields before and takes over from `after`
        // only what the operation may change; the rest must compare equal.
        Fields expected = before;
        switch (operation) {
        case Operation::set_screen_mode:
            // Only the switch from another mode starts a fresh grid. Asked for again in graphics
            // mode, the call must keep the picture, the cursor and the viewport.
            if (before.screen_mode == display::graphics_mode_640x350) {
                check(after == before && raster_same, "setting mode 9 again changed something");
                break;
            }
            check(after.screen_mode == display::graphics_mode_640x350, "mode 9 was not set");
            // The switch gives 25 rows even if the text screen before it had 43.
            check_fresh_grid(after, 25);
            check(after.foreground == 15 && after.background == 0, "mode 9 did not start with white on black");
            break;
        case Operation::set_text_size: {
            std::int16_t const columns = a == display::omitted ? before.text_columns : a;
            std::int16_t const rows = b == display::omitted ? before.text_rows : b;
            // This also covers both arguments being omitted. Such a call must not clear the screen
            // or move the cursor.
            if (columns == before.text_columns && rows == before.text_rows) {
                check(after == before && raster_same, "setting the same text grid changed something");
                break;
            }
            check(after.text_columns == columns, "the text grid is not the one asked for");
            check_fresh_grid(after, rows);
            // Here the colours survive the new grid, while a mode switch sets them to 15 and 0.
            check(after.screen_mode == before.screen_mode && after.foreground == before.foreground
                    && after.background == before.background,
                "a new text grid changed the mode or the colours");
            break;
        }
        case Operation::set_viewport: {
            auto const u = [](std::int16_t v) { return static_cast<std::uint16_t>(v); };
            // The surface stores sorted corners: (638, 1) and (1, 328) must come back as left 1,
            // top 1, right 638, bottom 328.
            Rectangle const view { std::min(u(a), u(c)), std::min(u(b), u(d)), std::max(u(a), u(c)),
                std::max(u(b), u(d)) };
            check(after.view_left == view.left && after.view_top == view.top && after.view_right == view.right
                    && after.view_bottom == view.bottom && after.view_set && after.view_absolute == flag,
                "the viewport is not the one asked for");
            if (flag) {
                check(after.origin_x == 0 && after.origin_y == 0 && after.span_x == 639 && after.span_y == 349,
                    "an absolute viewport moved the origin or the span");
            } else {
                // A span is the distance from the first pixel to the last, one less than the
                // width: columns 1..638 give 637.
                check(after.origin_x == view.left && after.origin_y == view.top
                        && after.span_x == view.right - view.left && after.span_y == view.bottom - view.top,
                    "a relative viewport's origin or span does not follow its corners");
            }
            // For a viewport at the screen's edge the ring reaches -1 or one past the last pixel.
            // That is harmless, as `contains` is only asked about pixels on the raster.
            Rectangle const ring { view.left - 1, view.top - 1, view.right + 1, view.bottom + 1 };
            check(!changed_outside(raster_before, raster_after, border == display::omitted ? view : ring),
                "a viewport change drew outside the viewport and its border");
            if (fill == display::omitted && border == display::omitted)
                check(raster_same, "a viewport change without colours drew");
            expected.view_left = after.view_left;
            expected.view_top = after.view_top;
            expected.view_right = after.view_right;
            expected.view_bottom = after.view_bottom;
            expected.view_set = after.view_set;
            expected.view_absolute = after.view_absolute;
            expected.origin_x = after.origin_x;
            expected.origin_y = after.origin_y;
            expected.span_x = after.span_x;
            expected.span_y = after.span_y;
            // The scale and the last point may follow the viewport, and whatever values they took
            // are accepted. The cursor, the colours, the palette, the text grid and the world
            // window's corners must be as before.
            expected.scale_x = after.scale_x;
            expected.scale_y = after.scale_y;
            expected.last_point = after.last_point;
            check(after == expected, "a viewport change changed a field outside the viewport's");
            break;
        }
        case Operation::set_world_window:
            check(raster_same, "a world window change drew");
            check(after.window_active && after.window_y_down == flag, "the world window is not the one asked for");
            // With a NaN, min and max depend on the order of their arguments, so there is no
            // single right corner to compare with. The flags and the untouched fields are still
            // checked.
            if (!std::isnan(fx1) && !std::isnan(fx2) && !std::isnan(fy1) && !std::isnan(fy2)) {
                auto const bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
                // Widening a float to double is exact, so the stored corners can be compared bit
                // for bit instead of within a tolerance.
                check(after.world_x_min == bits(std::min<double>(fx1, fx2))
                        && after.world_x_max == bits(std::max<double>(fx1, fx2))
                        && after.world_y_min == bits(std::min<double>(fy1, fy2))
                        && after.world_y_max == bits(std::max<double>(fy1, fy2)),
                    "the world window's corners are not the ones asked for");
            }
            expected.window_active = after.window_active;
            expected.window_y_down = after.window_y_down;
            expected.world_x_min = after.world_x_min;
            expected.world_x_max = after.world_x_max;
            expected.world_y_min = after.world_y_min;
            expected.world_y_max = after.world_y_max;
            expected.scale_x = after.scale_x;
            expected.scale_y = after.scale_y;
            check(after == expected, "a world window change changed a field outside the window's");
            break;
        case Operation::plot_point: {
            check(!changed_outside(raster_before, raster_after, viewport_of(before)),
                "plot_point changed a pixel outside the viewport");
            // Zero is a valid result even inside the viewport, when the pixel already had the
            // drawing colour. That is why the colour is read from the pixel itself below.
            int const changed = count_changed(raster_before, raster_after);
            check(changed <= 1, "plot_point changed more than one pixel");
            // The last point moves to the mapped point even when that lies outside the viewport
            // and nothing is drawn.
            check(after.last_point == *mapped, "plot_point's last point is not the mapped point");
            if (viewport_of(before).contains(mapped->x, mapped->y))
                check(surface->pixel(mapped->x, mapped->y) == plot_colour, "plot_point drew in the wrong colour");
            else
                check(changed == 0, "plot_point drew a point outside the viewport");
            expected.last_point = *mapped;
            check(after == expected, "plot_point changed a field other than the last point");
            break;
        }
        case Operation::clear_screen: {
            // With no viewport set the whole screen is cleared. The two checks below belong
            // together: nothing outside the area changed, and everything in it has the background
            // colour.
            Rectangle const cleared = before.view_set ? viewport_of(before) : Rectangle { 0, 0, 639, 349 };
            check(!changed_outside(raster_before, raster_after, cleared), "clear_screen cleared outside the viewport");
            check(all_pixels_are(raster_after, cleared, before.background),
                "clear_screen left a pixel that is not the background colour");
            // Only a clear of the whole screen sends the cursor home, to the top row of the scroll
            // region. With a viewport set the cursor has to stay where it was.
            if (!before.view_set) {
                expected.cursor_row = before.scroll_top;
                expected.cursor_column = 1;
            }
            expected.last_point = after.last_point;
            check(after == expected, "clear_screen changed a field other than the last point and the cursor");
            break;
        }
        case Operation::locate:
            check(raster_same, "locate drew");
            expected.cursor_row = a;
            expected.cursor_column = b;
            check(after == expected, "locate did not move the cursor there, or changed something else");
            break;
        case Operation::set_text_colour:
            check(raster_same, "set_text_colour drew");
            // Nothing is lost in the cast: a colour outside 0..15 was refused, and that path has
            // returned already.
            expected.foreground = static_cast<std::uint8_t>(a);
            check(after == expected, "set_text_colour did not set the colour, or changed something else");
            break;
        case Operation::print_line:
            // This holds for an empty text too: print_line then paints nothing but still ends the
            // line.
            check(after.cursor_column == 1, "print_line did not end the line");
            // The new row depends on how often the text wrapped or scrolled, so it is taken from
            // the result. check_invariants has already held it to the grid.
            expected.cursor_row = after.cursor_row;
            expected.cursor_column = after.cursor_column;
            check(after == expected, "print_line changed a field other than the cursor");
            break;
        case Operation::count:
            break;
        }
    }

    // After a mode switch or a new text grid: the grid asked for, cursor
    // home, the whole screen as the viewport, no world window, all black.
    void check_fresh_grid(Fields const& f, std::int16_t rows)
    {
        // 25 rows of 14 pixels fill the 350 exactly; 43 rows of 8 take 344 and leave six pixel
        // rows below the grid. The last text row stays outside the scroll region.
        check(f.text_columns == 80 && f.text_rows == rows && f.cell_height == (rows == 43 ? 8 : 14) && f.scroll_top == 1
                && f.scroll_bottom == rows - 1,
            "the new text grid is not the one asked for");
        check(f.cursor_row == 1 && f.cursor_column == 1, "the new text grid did not put the cursor home");
        check(!f.view_set && f.view_left == 0 && f.view_top == 0 && f.view_right == 639 && f.view_bottom == 349
                && f.origin_x == 0 && f.origin_y == 0,
            "the new text grid kept a viewport");
        check(!f.window_active, "the new text grid kept the world window");
        check(f.palette == display::default_palette, "the new text grid kept a changed palette");
        // Fields leaves the raster out, so the picture is read from the surface itself. This must
        // therefore run before another operation draws.
        check(surface->pixels() == g_black_raster, "the new text grid did not clear the screen");
    }

    // Run after each accepted operation, in text mode as well as graphics mode, so only rules that
    // hold in both belong here.
    void check_invariants(Fields const& f)
    {
        check(f.view_left >= 0 && f.view_left <= f.view_right && f.view_right < display::raster_width,
            "the viewport's columns left the screen");
        check(f.view_top >= 0 && f.view_top <= f.view_bottom && f.view_bottom < display::raster_height,
            "the viewport's rows left the screen");
        check(f.text_columns == 80 && (f.text_rows == 25 || f.text_rows == 43), "the text grid is not 80x25 or 80x43");
        check(f.scroll_top >= 1 && f.scroll_top <= f.scroll_bottom && f.scroll_bottom <= f.text_rows,
            "the scroll region left the grid");
        // This holds between operations only. While print_line runs, the column can stand one past
        // the last cell until the next byte or the end of the text ends the line.
        check(f.cursor_row >= 1 && f.cursor_row <= f.text_rows && f.cursor_column >= 1
                && f.cursor_column <= f.text_columns,
            "the text cursor left the grid");
        // TextConsole paints single characters in this colour without checking it again, so the
        // limit has to hold whenever an operation is over.
        check(f.foreground <= 15, "the text colour left the palette");
    }

    // Run once per input: scanning the whole raster after every step would
    // cost more than the steps.
    BBS_NO_COVERAGE void check_palette_colours() const
    {
        // The upper four bits of all pixels are gathered here and tested once at the end: colours
        // 0..15 leave it 0, while a single pixel of 0x1F would leave 0x10.
        std::uint8_t high_bits = 0;
        for (std::uint8_t const pixel : surface->pixels())
            high_bits |= pixel & 0xF0;
        check(high_bits == 0, "a pixel holds a colour outside the palette");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    // Built anew for each input, so no surface or cursor state carries over from the one before.
    Harness harness;
    // The first byte may start from the intro's own set-up rather than the
    // start-up text screen, so that deep states are near.
    if (in.byte() & 1) {
        // The order of these calls matters. A viewport and a world window are refused outside
        // graphics mode, and a new text grid drops both, so the mode comes first and the text size
        // before the last two. They run outside step, so a refusal here would not be caught.
        harness.surface->set_screen_mode(display::graphics_mode_640x350);
        harness.surface->clear_screen();
        harness.surface->set_text_size(80, 43);
        harness.surface->set_viewport(638, 1, 1, 328);
        harness.surface->set_world_window(0, 0, 640, 350);
    }
    // A bounded number of steps keeps each input fast.
    for (int i = 0; i < 200 && !in.empty(); ++i)
        harness.step(in);
    harness.check_palette_colours();
    return 0;
}

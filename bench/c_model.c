/* See c_model.h. Only the intro's own arguments are handled: mode 9, the
 * 80x43 grid, the intro's viewport and world window. */
#include "bench/c_model.h"

#include <math.h>
#include <string.h>

/* Simulates a drifting star field and a text banner, painted one character at a time, in a static
   raster of one byte per pixel. c_model_set_up must run first: it stores the font and the mapping,
   prints two text lines and scatters the stars. Each c_model_iteration then moves and redraws one
   pair of stars, paints one banner step and may choose a new drift. Stars pass through plot_point,
   which scales and clips them; text writes whole 8x8 cells straight into the raster. */
#define WIDTH 640
#define HEIGHT 350

/* The caller's pointer, not a copy: the glyphs must stay valid as long as iterations run. */
static unsigned char const* font;
static unsigned char pixels[HEIGHT][WIDTH];

/* The surface. */
static int view_left, view_top, view_right, view_bottom, origin_x, origin_y;
static double world_x_min, world_y_max, scale_x, scale_y;
static int foreground = 15;
static int cursor_row = 1, cursor_column = 1;

/* The star field. */
static float star_count, star_index, drift_x, drift_y, sweep_count;
/* Set-up fills elements 2 to 81 and the sweeps visit 1 to 80, hence 82 elements. */
static float star_x[82], star_y[82];
static float fast_saved_x, fast_saved_y, slow_saved_x, slow_saved_y;
static unsigned long random_state = 327680;

/* The banner. */
struct string {
    /* Bytes in use, at most 255; no terminating zero is stored. */
    int length;
    unsigned char bytes[255];
};
static struct string banner_text, banner_tail, banner_char;
static float banner_pos, banner_colour;

/* lrintl: one conversion in the current rounding mode (to nearest, ties
 * to even), the usual C way; (int)rintl would reload the control word. */
static int round_to_int(long double value)
{
    return (int)lrintl(value);
}

static void plot_point(float x, float y, int colour)
{
    int px = round_to_int(((long double)x - world_x_min) * scale_x) + origin_x;
    /* World y grows upwards, pixel rows downwards: y = 350 gives row 1, y = 0 gives 327 + 1 = 328,
       the edges of the view. */
    int py = round_to_int((world_y_max - (long double)y) * scale_y) + origin_y;
    if (colour > 15)
        colour = 15;
    if (px >= view_left && px <= view_right && py >= view_top && py <= view_bottom)
        pixels[py][px] = (unsigned char)colour;
}

static void scroll_text_up(void)
{
    /* Text rows 2 to 42 (pixel rows 8 to 335) move up by one; row 43 starts at pixel row 336 and
       stays put. */
    memmove(pixels[0], pixels[8], (size_t)WIDTH * 328);
    memset(pixels[328], 0, (size_t)WIDTH * 8);
}

static void end_line(void)
{
    cursor_column = 1;
    /* Leaving row 43 also scrolls the rows above it, and the cursor ends on row 42. */
    if (cursor_row == 43)
        cursor_row = 42;
    if (cursor_row == 42)
        scroll_text_up();
    else
        cursor_row++;
}

/* Clear bits are painted as 0, so a glyph wipes whatever its cell held, stars included. */
static void paint_glyph(unsigned char byte, int row, int column, int colour)
{
    int i, j;
    for (i = 0; i < 8; i++) {
        unsigned char bits = font[byte * 8 + i];
        for (j = 0; j < 8; j++)
            pixels[8 * (row - 1) + i][8 * (column - 1) + j] = (bits & (0x80 >> j)) ? (unsigned char)colour : 0;
    }
}

static void locate(int row, int column)
{
    if (row >= 1 && row <= 43 && column >= 1 && column <= 80) {
        cursor_row = row;
        cursor_column = column;
    }
}

static void set_text_colour(int colour)
{
    if (colour >= 0 && colour <= 15)
        foreground = colour;
}

static void print_line(struct string const* text)
{
    int i;
    /* Text that would not fit starts on a fresh line: from column 15 there is room for 66
       characters. */
    if (cursor_column != 1 && text->length > 80 - (cursor_column - 1))
        end_line();
    for (i = 0; i < text->length; i++) {
        if (cursor_column > 80)
            end_line();
        paint_glyph(text->bytes[i], cursor_row, cursor_column, foreground);
        cursor_column++;
    }
    end_line();
}

static struct string make_string(char const* text)
{
    struct string s;
    s.length = (int)strlen(text);
    memcpy(s.bytes, text, (size_t)s.length);
    return s;
}

static struct string left_part(struct string const* s, int count)
{
    struct string result;
    result.length = count < s->length ? count : s->length;
    memcpy(result.bytes, s->bytes, (size_t)result.length);
    return result;
}

static struct string right_part(struct string const* s, int count)
{
    struct string result;
    result.length = count < s->length ? count : s->length;
    memcpy(result.bytes, s->bytes + s->length - result.length, (size_t)result.length);
    return result;
}

static float next_random(void)
{
    /* Only the low 24 bits are kept, so the sequence is the same whether unsigned long has 32 or
       64 bits. */
    random_state = (random_state * 0xFD43FDul + 0xC39EC3ul) & 0xFFFFFFul;
    /* A 24-bit state fits a float exactly, so the result is at least 0 and below 1. */
    return (float)random_state / 16777216.0f;
}

static void move_star_pair(void)
{
    int f, s;
    star_index = star_index + 2.0f;
    /* With 80 stars the last pair is 79 and 80; the next step restarts at 1, so a sweep takes 40
       iterations. */
    if (star_index > star_count || (long double)star_index + 1 > star_count) {
        star_index = 1.0f;
        sweep_count = sweep_count + 1.0f;
    }
    f = round_to_int(star_index);
    s = round_to_int((long double)star_index + 1);
    /* Erase before moving, while the coordinates still map to the pixels that were drawn. */
    plot_point(star_x[f], star_y[f], 0);
    plot_point(star_x[s], star_y[s], 0);
    star_x[f] = star_x[f] + drift_x;
    star_y[f] = star_y[f] + drift_y;
    star_x[s] = drift_x / 2.0f + star_x[s];
    star_y[s] = drift_y / 2.0f + star_y[s];
    /* The black point at the unwrapped position can still hit the view: x = 640.4 rounds to column
       638. The y test below then uses the wrapped x. */
    if (star_x[f] > 640.0f) {
        fast_saved_x = star_x[f];
        fast_saved_y = star_y[f];
        star_x[f] = star_x[f] + -640.0f;
        plot_point(fast_saved_x, fast_saved_y, 0);
    }
    if (star_y[f] > 350.0f) {
        fast_saved_x = star_x[f];
        fast_saved_y = star_y[f];
        star_y[f] = star_y[f] + -350.0f;
        plot_point(fast_saved_x, fast_saved_y, 0);
    }
    if (star_x[s] > 640.0f) {
        slow_saved_x = star_x[s];
        slow_saved_y = star_y[s];
        star_x[s] = star_x[s] + -640.0f;
        plot_point(slow_saved_x, slow_saved_y, 0);
    }
    if (star_y[s] > 350.0f) {
        slow_saved_x = star_x[s];
        slow_saved_y = star_y[s];
        star_y[s] = star_y[s] + -350.0f;
        plot_point(slow_saved_x, slow_saved_y, 0);
    }
    if (star_x[f] < 0.0f) {
        fast_saved_x = star_x[f];
        fast_saved_y = star_y[f];
        star_x[f] = star_x[f] + 640.0f;
        plot_point(fast_saved_x, fast_saved_y, 0);
    }
    if (star_y[f] < 0.0f) {
        fast_saved_x = star_x[f];
        fast_saved_y = star_y[f];
        star_y[f] = star_y[f] + 350.0f;
        plot_point(fast_saved_x, fast_saved_y, 0);
    }
    if (star_x[s] < 0.0f) {
        slow_saved_x = star_x[s];
        slow_saved_y = star_y[s];
        star_x[s] = star_x[s] + 640.0f;
        plot_point(slow_saved_x, slow_saved_y, 0);
    }
    if (star_y[s] < 0.0f) {
        slow_saved_x = star_x[s];
        slow_saved_y = star_y[s];
        star_y[s] = star_y[s] + 350.0f;
        plot_point(slow_saved_x, slow_saved_y, 0);
    }
}

static void draw_star_pair(void)
{
    int f = round_to_int(star_index);
    int s = round_to_int((long double)star_index + 1);
    plot_point(star_x[f], star_y[f], 15);
    plot_point(star_x[s], star_y[s], 8);
}

static void reroll_drift(void)
{
    float a, b, c, d;
    /* Resetting the count to 1 below prevents a second reroll in the same sweep; the next comes 14
       sweeps later. */
    if (sweep_count != 15.0f)
        return;
    /* Separate statements fix the order of the draws; each drift ends up between -20 and 20. */
    a = next_random() * 20.0f;
    b = next_random() * 20.0f;
    c = next_random() * -20.0f;
    d = next_random() * -20.0f;
    drift_y = b + c;
    drift_x = a + d;
    sweep_count = 1.0f;
}

static void banner_step(void)
{
    banner_pos = banner_pos + -0.1f;
    banner_colour = (float)(0.2f / (long double)banner_text.length + banner_colour);
    if (banner_colour > 15.0f)
        banner_colour = 1.0f;
    /* Wrapping before the rounding below keeps the count given to right_part from being negative. */
    if (banner_pos < 0.0f)
        banner_pos = (float)banner_text.length;
    /* Taken from the previous step's tail, so the character lags: when the rounded position drops
       from 47 to 46, column 17 gets '-' for one step, then '='. */
    banner_char = left_part(&banner_tail, 1);
    banner_tail = right_part(&banner_text, round_to_int(banner_pos));
    locate(22, round_to_int(63.0f - (long double)banner_pos));
    set_text_colour(round_to_int(banner_colour));
    print_line(&banner_char);
}

void c_model_set_up(unsigned char const* glyphs)
{
    int f, s;
    struct string line;
    font = glyphs;
    memset(pixels, 0, sizeof pixels);
    view_left = 1;
    view_top = 1;
    view_right = 638;
    view_bottom = 328;
    origin_x = 1;
    origin_y = 1;
    world_x_min = 0;
    world_y_max = 350;
    scale_x = (double)(637.0L / 640.0L);
    scale_y = (double)(327.0L / 350.0L);
    star_count = 80.0f;

    banner_text = make_string("--==>>\xB3NeoN WaSTeLaNDzZ +49-XXXX-XXXXXXXX\xB3<<==--");
    banner_tail = banner_text;
    banner_pos = (float)banner_text.length;

    /* This line is printed on row 42 but ends on row 40, since both line ends scroll it. */
    locate(42, 15);
    set_text_colour(1);
    line = make_string("AsK Ur LoCaL SySop 4 da NuMba     ... DemO bY ZeBo");
    print_line(&line);
    locate(43, 28);
    set_text_colour(15);
    line = make_string("tHe FaRoLiX-TeAMZ [WHQ]");
    print_line(&line);

    /* From a star_index of 0 this fills pairs 2 and 3 up to 80 and 81. */
    do {
        star_index = star_index + 2.0f;
        f = round_to_int(star_index);
        s = round_to_int((long double)star_index + 1);
        star_x[f] = next_random() * 640.0f;
        star_y[f] = next_random() * 350.0f;
        plot_point(star_x[f], star_y[f], 15);
        star_x[s] = next_random() * 640.0f;
        star_y[s] = next_random() * 350.0f;
        plot_point(star_x[s], star_y[s], 15);
    } while (!((long double)star_index + 1 == (long double)star_count + 1
        || (long double)star_index == (long double)star_count + 1));
    drift_x = -25.0f;
    drift_y = -25.0f;
}

void c_model_iteration(void)
{
    move_star_pair();
    draw_star_pair();
    banner_step();
    /* Last, so a new drift first applies to the next pair moved. */
    reroll_drift();
}

unsigned char const* c_model_pixels(void)
{
    /* Points at the live raster, which later iterations change in place. */
    return &pixels[0][0];
}

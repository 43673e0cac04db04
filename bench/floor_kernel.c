/* The floor kernel: one main-loop iteration with nothing but its work, to
 * show how near the core comes to what the machine can do. An iteration
 * moves one pair of stars (two erases, four sums, eight edge tests), draws
 * the pair and makes one banner step (two sums, three roundings, one glyph
 * of eight rows); that is all this does, in the cheapest form C offers.
 *
 * What it leaves out, so that it is a floor and not a model of the intro:
 * - exactness: intermediates are doubles, not 64-bit significands, so a
 *   mapping product or banner colour sum that lies very near a half (or a
 *   float midpoint) may round the other way; it never checks for that;
 * - the general surface: only the intro's own mode, grid, viewport and world
 *   window, folded into constants (the window starts at 0, so the
 *   subtraction of its left edge is gone), no saturation of far points, no
 *   colour clamp, no last point;
 * - the star index as a general single: it is always whole here, so the pair
 *   is that integer and the next, with no rounding;
 * - the text console: no cursor, no line ends, no argument checks; the glyph
 *   rows come from a table of pre-expanded 8-pixel patterns;
 * - the banner's strings: the character is read from the text by index;
 * - the bookkeeping hosts need: no change count, no changed-region record,
 *   no kept mappings, no keyboard poll, no run-time error checks.
 * It draws the core's pictures as long as none of those differences shows,
 * which bench/c_model_check checks over a long run. */
#include "bench/floor_kernel.h"

#include <stdint.h>
#include <string.h>

#define WIDTH 640
#define HEIGHT 350

static unsigned char pixels[HEIGHT][WIDTH];
/* The 0/1 pixel pattern of each row of each glyph, leftmost pixel first in
 * memory, as one 8-byte word. */
static uint64_t glyph_rows[256][8];

static double const scale_x = 637.0 / 640.0;
static double const scale_y = 327.0 / 350.0;

static float star_index, drift_x, drift_y, sweep_count;
static float star_x[82], star_y[82];
static uint32_t random_state = 0x050000;

static unsigned char const banner[] = "--==>>\xB3NeoN WaSTeLaNDzZ +49-XXXX-XXXXXXXX\xB3<<==--";
#define BANNER_LENGTH 48
static int tail;
static float banner_pos, banner_colour;
static double colour_step;

/* Nearest integer, ties to even, for |value| < 2^31: adding 1.5 x 2^52
 * leaves the integer in the low bits of the double. */
static int nearest(double value)
{
    double const shifted = value + 6755399441055744.0;
    int64_t bits;
    memcpy(&bits, &shifted, sizeof bits);
    return (int)(int32_t)bits;
}

static void plot(float x, float y, unsigned char colour)
{
    /* The viewport is x 1..638, y 1..328, its origin at (1, 1). */
    unsigned const px = (unsigned)nearest((double)x * scale_x);
    unsigned const py = (unsigned)nearest((350.0 - (double)y) * scale_y);
    if (px < 638u && py < 328u)
        pixels[py + 1][px + 1] = colour;
}

static float next_random(void)
{
    random_state = (uint32_t)(((uint64_t)random_state * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu);
    return (float)random_state / 16777216.0f;
}

static void paint_glyph(unsigned char byte, int column, unsigned char colour)
{
    /* Row 22 of the 8-pixel grid. */
    unsigned char* const cell = &pixels[21 * 8][8 * (column - 1)];
    uint64_t const* const rows = glyph_rows[byte];
    int i;
    for (i = 0; i < 8; i++) {
        uint64_t const row = rows[i] * colour;
        memcpy(cell + i * WIDTH, &row, sizeof row);
    }
}

static void paint_text(int row, int column, unsigned char colour, unsigned char const* text, int length)
{
    int i, k;
    for (k = 0; k < length; k++) {
        for (i = 0; i < 8; i++) {
            uint64_t const row_pixels = glyph_rows[text[k]][i] * colour;
            memcpy(&pixels[8 * (row - 1) + i][8 * (column - 1 + k)], &row_pixels, sizeof row_pixels);
        }
    }
}

/* One edge test: past it, the star's position is erased and the tested
 * coordinate brought back in by `shift`. */
#define WRAP(test, coordinate, shift, x, y)                                                                            \
    if (test) {                                                                                                        \
        float const saved_x = x;                                                                                       \
        float const saved_y = y;                                                                                       \
        coordinate = coordinate + (shift);                                                                             \
        plot(saved_x, saved_y, 0);                                                                                     \
    }

void floor_kernel_iteration(void)
{
    int f, s, t, column;
    star_index = star_index + 2.0f;
    if (star_index > 79.0f) {
        star_index = 1.0f;
        sweep_count = sweep_count + 1.0f;
    }
    f = (int)star_index;
    s = f + 1;
    plot(star_x[f], star_y[f], 0);
    plot(star_x[s], star_y[s], 0);
    star_x[f] = star_x[f] + drift_x;
    star_y[f] = star_y[f] + drift_y;
    star_x[s] = drift_x / 2.0f + star_x[s];
    star_y[s] = drift_y / 2.0f + star_y[s];
    WRAP(star_x[f] > 640.0f, star_x[f], -640.0f, star_x[f], star_y[f])
    WRAP(star_y[f] > 350.0f, star_y[f], -350.0f, star_x[f], star_y[f])
    WRAP(star_x[s] > 640.0f, star_x[s], -640.0f, star_x[s], star_y[s])
    WRAP(star_y[s] > 350.0f, star_y[s], -350.0f, star_x[s], star_y[s])
    WRAP(star_x[f] < 0.0f, star_x[f], 640.0f, star_x[f], star_y[f])
    WRAP(star_y[f] < 0.0f, star_y[f], 350.0f, star_x[f], star_y[f])
    WRAP(star_x[s] < 0.0f, star_x[s], 640.0f, star_x[s], star_y[s])
    WRAP(star_y[s] < 0.0f, star_y[s], 350.0f, star_x[s], star_y[s])

    plot(star_x[f], star_y[f], 15);
    plot(star_x[s], star_y[s], 8);

    banner_pos = banner_pos + -0.1f;
    banner_colour = (float)(colour_step + (double)banner_colour);
    if (banner_colour > 15.0f)
        banner_colour = 1.0f;
    if (banner_pos < 0.0f)
        banner_pos = (float)BANNER_LENGTH;
    /* The character comes from the tail the previous step left. */
    t = tail;
    tail = nearest(banner_pos);
    if (tail > BANNER_LENGTH)
        tail = BANNER_LENGTH;
    column = nearest(63.0 - (double)banner_pos);
    if (t > 0)
        paint_glyph(banner[BANNER_LENGTH - t], column, (unsigned char)nearest(banner_colour));

    if (sweep_count == 15.0f) {
        float const a = next_random() * 20.0f;
        float const b = next_random() * 20.0f;
        float const c = next_random() * -20.0f;
        float const d = next_random() * -20.0f;
        drift_y = b + c;
        drift_x = a + d;
        sweep_count = 1.0f;
    }
}

void floor_kernel_set_up(unsigned char const* font)
{
    static unsigned char const credit_1[] = "AsK Ur LoCaL SySop 4 da NuMba     ... DemO bY ZeBo";
    static unsigned char const credit_2[] = "tHe FaRoLiX-TeAMZ [WHQ]";
    int byte, i, j;
    for (byte = 0; byte < 256; byte++) {
        for (i = 0; i < 8; i++) {
            unsigned char pattern[8];
            for (j = 0; j < 8; j++)
                pattern[j] = (unsigned char)((font[byte * 8 + i] >> (7 - j)) & 1);
            memcpy(&glyph_rows[byte][i], pattern, sizeof pattern);
        }
    }
    memset(pixels, 0, sizeof pixels);
    random_state = 0x050000;
    sweep_count = 0.0f;
    tail = BANNER_LENGTH;
    banner_pos = (float)BANNER_LENGTH;
    banner_colour = 0.0f;
    colour_step = 0.2f / 48.0;
    /* Each credit line ends its line; the second one, on the last row,
     * scrolls the rows 1 to 42 up by one cell. */
    paint_text(42, 15, 1, credit_1, (int)sizeof credit_1 - 1);
    memmove(pixels[0], pixels[8], (size_t)WIDTH * 328);
    memset(pixels[328], 0, (size_t)WIDTH * 8);
    paint_text(43, 28, 15, credit_2, (int)sizeof credit_2 - 1);
    memmove(pixels[0], pixels[8], (size_t)WIDTH * 328);
    memset(pixels[328], 0, (size_t)WIDTH * 8);
    star_index = 0.0f;
    do {
        int f, s;
        star_index = star_index + 2.0f;
        f = (int)star_index;
        s = f + 1;
        star_x[f] = next_random() * 640.0f;
        star_y[f] = next_random() * 350.0f;
        plot(star_x[f], star_y[f], 15);
        star_x[s] = next_random() * 640.0f;
        star_y[s] = next_random() * 350.0f;
        plot(star_x[s], star_y[s], 15);
    } while (star_index != 80.0f);
    drift_x = -25.0f;
    drift_y = -25.0f;
}

unsigned char const* floor_kernel_pixels(void)
{
    return &pixels[0][0];
}

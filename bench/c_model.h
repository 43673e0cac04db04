/* The intro written the plain C way, as a yardstick for the speed of the
 * core: one file, globals, `long double` for the wide intermediates, a
 * glyph painted pixel by pixel, the banner's strings cut and copied on
 * every step. It draws the same pictures as the core (bench/c_model_check
 * holds it to that) but is not part of the program. */
#ifndef BBS_BENCH_C_MODEL_H
#define BBS_BENCH_C_MODEL_H

#ifdef __cplusplus
extern "C" {
#endif

/* `font` is 256 glyphs of 8 rows, the top row first, the leftmost pixel in
 * the most significant bit. */
void c_model_set_up(unsigned char const* font);
/* One main-loop iteration with no key waiting. */
void c_model_iteration(void);
/* The 640x350 raster of colour numbers, row by row. */
unsigned char const* c_model_pixels(void);

#ifdef __cplusplus
}
#endif

#endif

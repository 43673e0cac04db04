/* The floor kernel: the least work a main-loop iteration can be done with,
 * as a yardstick below bench/c_model.h. See floor_kernel.c for what it
 * leaves out. It is not part of the program. */
#ifndef BBS_BENCH_FLOOR_KERNEL_H
#define BBS_BENCH_FLOOR_KERNEL_H

#ifdef __cplusplus
extern "C" {
#endif

/* `font` is 256 glyphs of 8 rows, as for c_model_set_up. */
void floor_kernel_set_up(unsigned char const* font);
/* One main-loop iteration with no key waiting. */
void floor_kernel_iteration(void);
/* The 640x350 raster of colour numbers, row by row. */
unsigned char const* floor_kernel_pixels(void);

#ifdef __cplusplus
}
#endif

#endif

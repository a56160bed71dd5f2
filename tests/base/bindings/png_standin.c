/* A stand-in for "zrlibpng.dll" that exports every function the player reads
   pictures with but not all of those that write one (two of them only);
   ZR_STANDIN_MISSING_READ also leaves out png_get_tRNS. The binding never
   calls them. */
#define EXPORT __declspec(dllexport)

// clang-format off
#define STUB(name) EXPORT int name(void) { return 0; }
// clang-format on
STUB(png_set_filler)
STUB(png_get_IHDR)
STUB(png_create_info_struct)
STUB(png_get_PLTE)
STUB(png_create_read_struct)
STUB(png_read_end)
STUB(png_get_valid)
STUB(png_destroy_read_struct)
STUB(png_read_update_info)
STUB(png_sig_cmp)
STUB(png_read_info)
STUB(png_set_strip_16)
STUB(png_set_read_fn)
STUB(png_set_bgr)
STUB(png_get_io_ptr)
STUB(png_set_gray_to_rgb)
STUB(png_read_image)
STUB(png_set_swap_alpha)
STUB(png_set_longjmp_fn)
STUB(png_set_expand)
STUB(png_read_png)
STUB(png_get_rowbytes)
STUB(png_get_rows)
#ifndef ZR_STANDIN_MISSING_READ
STUB(png_get_tRNS)
#endif
STUB(png_create_write_struct)
STUB(png_set_IHDR)

/* Build tool: decodes a picture into raw RGBA rows from the top. For an ICO file it takes the entry
 * of exactly the given size (a 32-bit bitmap or an embedded PNG); any other file is decoded whole
 * and must have that size. Usage: icon_pixels <image> <size> <out.bin> */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Turns one square picture into a headerless file of size * size * 4 bytes. main picks the decoder
   by file name, and each decoder returns a new g_malloc buffer or NULL when no picture fits. PNG
   data inside an ICO takes the same pixbuf path as an ordinary image, while bitmap entries are
   unpacked by hand. main then writes the buffer and frees it. */
static int write_rgba(const char* path, const guchar* rgba, size_t bytes) {
  FILE* out = fopen(path, "wb");
  if (!out) return 1;
  size_t written = fwrite(rgba, 1, bytes, out);
  fclose(out);
  return written == bytes ? 0 : 1;
}

/* The caller keeps its reference to pixbuf and must g_free the result. */
static guchar* pixbuf_rgba(GdkPixbuf* pixbuf, int size) {
  if (gdk_pixbuf_get_width(pixbuf) != size || gdk_pixbuf_get_height(pixbuf) != size) return NULL;
  GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  const size_t side = (size_t)size;
  guchar* rgba = g_malloc(side * side * 4);
  const guchar* pixels = gdk_pixbuf_read_pixels(with_alpha);
  const size_t stride = (size_t)gdk_pixbuf_get_rowstride(with_alpha);
  /* Copied row by row because the stride may exceed side * 4 through padding, which must not reach
     the output. */
  for (size_t y = 0; y < side; ++y) memcpy(rgba + y * side * 4, pixels + y * stride, side * 4);
  g_object_unref(with_alpha);
  return rgba;
}

/* The ICO entry of the given size, as RGBA. */
static guchar* ico_entry_rgba(const guchar* data, gsize length, int size) {
  if (length < 6) return NULL;
  unsigned count = data[4] | (data[5] << 8);
  /* The second condition stops at a cut-off directory: 38 bytes hold two entries (6 + 16 * 2),
     whatever count claims. */
  for (unsigned i = 0; i < count && 6 + 16 * (i + 1) <= length; ++i) {
    const guchar* e = data + 6 + 16 * i;
    /* A side of 256 does not fit in a byte, so the format stores it as 0. */
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    guint32 bytes = e[8] | (e[9] << 8) | (e[10] << 16) | ((guint32)e[11] << 24);
    guint32 offset = e[12] | (e[13] << 8) | (e[14] << 16) | ((guint32)e[15] << 24);
    if (w != size || h != size || offset + bytes > length) continue;
    const guchar* image = data + offset;
    if (bytes >= 8 && memcmp(image, "\x89PNG", 4) == 0) {
      GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
      guchar* rgba = NULL;
      if (gdk_pixbuf_loader_write(loader, image, bytes, NULL) && gdk_pixbuf_loader_close(loader, NULL))
        rgba = pixbuf_rgba(gdk_pixbuf_loader_get_pixbuf(loader), size);
      /* The loader owns the pixbuf, so it is released only after the pixels are copied. */
      g_object_unref(loader);
      return rgba;
    }
    /* BITMAPINFOHEADER, 32 bits per pixel, BGRA rows from the bottom. */
    guint32 header = image[0] | (image[1] << 8);
    int bpp = image[14] | (image[15] << 8);
    const size_t side = (size_t)size;
    /* With a 40-byte header, size 32 needs 40 + 4096 = 4136 bytes. A matching entry of another
       depth ends the search; later entries are not tried. */
    if (bpp != 32 || header + side * side * 4 > bytes) return NULL;
    const guchar* pixels = image + header;
    guchar* rgba = g_malloc(side * side * 4);
    for (size_t y = 0; y < side; ++y) {
      /* For side 32, output row 0 reads stored row 31. */
      const guchar* row = pixels + (side - 1 - y) * side * 4;
      for (size_t x = 0; x < side; ++x) {
        guchar* out = rgba + (y * side + x) * 4;
        out[0] = row[x * 4 + 2];
        out[1] = row[x * 4 + 1];
        out[2] = row[x * 4 + 0];
        out[3] = row[x * 4 + 3];
      }
    }
    return rgba;
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: icon_pixels <image> <size> <out.bin>\n");
    return 2;
  }
  /* Text that is not a number gives 0, which no picture matches, so the run ends with the error
     below. */
  int size = atoi(argv[2]);
  guchar* rgba = NULL;
  size_t name_length = strlen(argv[1]);
  /* The match is case-sensitive: "a.ICO" goes to the pixbuf branch. */
  if (name_length > 4 && strcmp(argv[1] + name_length - 4, ".ico") == 0) {
    gchar* data = NULL;
    gsize length = 0;
    if (g_file_get_contents(argv[1], &data, &length, NULL)) rgba = ico_entry_rgba((const guchar*)data, length, size);
    g_free(data);
  } else {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(argv[1], NULL);
    if (pixbuf) {
      rgba = pixbuf_rgba(pixbuf, size);
      g_object_unref(pixbuf);
    }
  }
  if (!rgba) {
    fprintf(stderr, "[icons] %s has no readable %dx%d picture\n", argv[1], size, size);
    return 1;
  }
  int rc = write_rgba(argv[3], rgba, (size_t)size * (size_t)size * 4);
  g_free(rgba);
  return rc;
}

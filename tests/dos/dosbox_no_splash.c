/* Preloaded into DOSBox by the tests. At every start DOSBox shows a picture
 * of 640 x 400 pixels at 32 bits for 0.6 s, polling its clock all the while,
 * before it runs a command; with no screen to show it on that is 0.6 s of a
 * core lost at each of the suite's starts. DOSBox goes on without the picture
 * when it gets no surface for it, so that one surface is refused here; every
 * other passes to SDL's own function. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>

typedef void* create_surface(uint32_t flags, int width, int height, int depth, uint32_t red,
                             uint32_t green, uint32_t blue, uint32_t alpha);

void* SDL_CreateRGBSurface(uint32_t flags, int width, int height, int depth, uint32_t red,
                           uint32_t green, uint32_t blue, uint32_t alpha) {
  if (width == 640 && height == 400 && depth == 32) return NULL;
  create_surface* sdl_own;
  *(void**)&sdl_own = dlsym(RTLD_NEXT, "SDL_CreateRGBSurface");
  return sdl_own(flags, width, height, depth, red, green, blue, alpha);
}

// The least a headless start of the game must do, as a process: SDL with the dummy video driver, a
// software renderer on a 1280 × 768 picture, one cleared and presented frame, and the end. The start-up
// benchmark runs it as the baseline of a whole process.
#include <SDL.h>

int main(int, char**) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, 1280, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = frame ? SDL_CreateSoftwareRenderer(frame) : nullptr;
    if (r) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        SDL_DestroyRenderer(r);
    }
    SDL_FreeSurface(frame);
    SDL_Quit();
    return r ? 0 : 1;
}

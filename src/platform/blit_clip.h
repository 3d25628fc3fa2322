// blit_clip.h - how a blit is clipped, as SDL_BlitSurface clips it: the
// source rectangle to the picture first, then the destination to a clip
// rectangle, each cut moving the other side along. Both drawing backends
// clip their own copies with it, so they draw exactly what SDL would.
#pragma once

struct BlitSpan {
    int sx, sy;  // top-left of the source rectangle in the picture
    int dx, dy;  // where it lands
    int w, h;
};

// Clips b to a pw by ph picture and to the clip rectangle (cx, cy, cw, ch);
// false when nothing is left to draw.
inline bool ClipBlit(BlitSpan &b, int pw, int ph, int cx, int cy, int cw, int ch) {
    if (b.sx < 0) {
        b.w += b.sx;
        b.dx -= b.sx;
        b.sx = 0;
    }
    if (b.w > pw - b.sx) b.w = pw - b.sx;
    if (b.sy < 0) {
        b.h += b.sy;
        b.dy -= b.sy;
        b.sy = 0;
    }
    if (b.h > ph - b.sy) b.h = ph - b.sy;
    int cut = cx - b.dx;
    if (cut > 0) {
        b.w -= cut;
        b.dx += cut;
        b.sx += cut;
    }
    cut = b.dx + b.w - cx - cw;
    if (cut > 0) b.w -= cut;
    cut = cy - b.dy;
    if (cut > 0) {
        b.h -= cut;
        b.dy += cut;
        b.sy += cut;
    }
    cut = b.dy + b.h - cy - ch;
    if (cut > 0) b.h -= cut;
    return b.w > 0 && b.h > 0;
}

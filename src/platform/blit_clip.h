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
// false when nothing is left to draw. The sums are taken in 64 bits, so a
// position or size near the int limits clips instead of wrapping; whatever
// is left to draw lies inside the picture and the clip rectangle.
inline bool ClipBlit(BlitSpan &b, int pw, int ph, int cx, int cy, int cw, int ch) {
    long long sx = b.sx, sy = b.sy, dx = b.dx, dy = b.dy, w = b.w, h = b.h;
    if (sx < 0) {
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (w > pw - sx) w = pw - sx;
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    if (h > ph - sy) h = ph - sy;
    if (w <= 0 || h <= 0) return false;
    long long cut = cx - dx;
    if (cut > 0) {
        w -= cut;
        dx += cut;
        sx += cut;
    }
    cut = dx + w - (static_cast<long long>(cx) + cw);
    if (cut > 0) w -= cut;
    cut = cy - dy;
    if (cut > 0) {
        h -= cut;
        dy += cut;
        sy += cut;
    }
    cut = dy + h - (static_cast<long long>(cy) + ch);
    if (cut > 0) h -= cut;
    if (w <= 0 || h <= 0) return false;
    b = {static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(dx),
         static_cast<int>(dy), static_cast<int>(w),  static_cast<int>(h)};
    return true;
}

/*
 * Draws shapes into indexed pictures, copies between them and derives rotated or smaller ones.
 * Ellipses, polygons and strokes test pixel centres, at x + 0.5 and y + 0.5, and ask the Paint for
 * a colour at each covered pixel. Image::set drops writes outside the picture and Image::at reads
 * 0 there, so shapes and copies may hang over the edge, and outside pixels count as the
 * transparent key.
 */
#include "image.h"

#include <algorithm>
#include <cmath>

#include "palette.h"

void fillRect(Image &img, int x, int y, int w, int h, const Paint &paint) {
    for (int j = std::max(y, 0); j < std::min(y + h, img.h); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, img.w); ++i) img.set(i, j, paint(i, j));
}

void fillEllipse(Image &img, double cx, double cy, double rx, double ry, const Paint &paint) {
    if (rx <= 0 || ry <= 0) return;
    int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
    int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // With centre (2, 2) and both radii 1, the pixel centres 1.5 and 2.5 pass on each
            // axis, which fills a 2 by 2 block.
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) img.set(x, y, paint(x, y));
        }
}

// Scanline fill by the even-odd rule: each row collects where its centre line crosses the edges,
// sorts the crossings and fills between pairs. The last point is joined to the first.
void fillPolygon(Image &img, const std::vector<Pt> &pts, const Paint &paint) {
    if (pts.size() < 3) return;
    double top = pts[0].y, bottom = pts[0].y;
    for (const Pt &p : pts) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    for (int y = std::max(0, static_cast<int>(std::floor(top)));
         y <= std::min(img.h - 1, static_cast<int>(bottom)); ++y) {
        double sy = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < pts.size(); ++i) {
            const Pt &a = pts[i], &b = pts[(i + 1) % pts.size()];
            // Counting only one end of an edge keeps a shared corner from being counted twice, and
            // it leaves out level edges, whose height of 0 would be the divisor below.
            if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy))
                xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        // Crossings at 2.0 and 5.0 fill pixels 2 to 4.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = static_cast<int>(std::ceil(xs[i] - 0.5));
                 x <= static_cast<int>(std::floor(xs[i + 1] - 0.5)); ++x)
                img.set(x, y, paint(x, y));
    }
}

void stroke(Image &img, double x0, double y0, double x1, double y1, double width, const Paint &paint) {
    double r = width / 2.0;
    int minx = static_cast<int>(std::floor(std::min(x0, x1) - r)),
        maxx = static_cast<int>(std::ceil(std::max(x0, x1) + r));
    int miny = static_cast<int>(std::floor(std::min(y0, y1) - r)),
        maxy = static_cast<int>(std::ceil(std::max(y0, y1) + r));
    double vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
    for (int y = miny; y <= maxy; ++y)
        for (int x = minx; x <= maxx; ++x) {
            double px = x + 0.5 - x0, py = y + 0.5 - y0;
            // t is the nearest point along the segment; clamping it makes the ends round, and a
            // zero-length stroke becomes a dot.
            double t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0, 1.0) : 0.0;
            double dx = px - t * vx, dy = py - t * vy;
            if (dx * dx + dy * dy <= r * r) img.set(x, y, paint(x, y));
        }
}

void arc(Image &img, double cx, double cy, double rx, double ry, double a0, double a1, const Paint &paint) {
    // Two steps per pixel of arc, measured at the larger radius, leave no gaps: half a circle of
    // radius 10 takes 64. The extra one avoids dividing by 0 when a0 equals a1.
    int steps = static_cast<int>(std::ceil((a1 - a0) * std::max(rx, ry) * 2)) + 1;
    for (int i = 0; i <= steps; ++i) {
        double a = a0 + (a1 - a0) * i / steps;
        int x = static_cast<int>(std::floor(cx + std::cos(a) * rx)),
            y = static_cast<int>(std::floor(cy + std::sin(a) * ry));
        img.set(x, y, paint(x, y));
    }
}

void outline(Image &img, uint8_t colour) {
    // Neighbours are read from a copy, or fresh rim pixels would count as opaque and the rim would
    // spread.
    Image src = img;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            if (src.at(x, y) != pal::kKey) continue;
            if (src.at(x - 1, y) || src.at(x + 1, y) || src.at(x, y - 1) || src.at(x, y + 1))
                img.set(x, y, colour);
        }
}

void blit(Image &dst, const Image &src, int dx, int dy, bool keyed) {
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            uint8_t c = src.at(x, y);
            if (!keyed || c != pal::kKey) dst.set(dx + x, dy + y, c);
        }
}

void blitRect(Image &dst, const Image &src, int dx, int dy, int sx, int sy, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t c = src.at(sx + x, sy + y);
            if (c != pal::kKey) dst.set(dx + x, dy + y, c);
        }
}

void darkenRect(Image &img, int x, int y, int w, int h, int steps) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (img.inside(i, j)) img.set(i, j, pal::darker(img.at(i, j), steps));
}

Image rotated(const Image &src, double degrees) {
    Image out(src.w, src.h);
    double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    double cx = src.w / 2.0, cy = src.h / 2.0;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            double px = x + 0.5 - cx, py = y + 0.5 - cy;
            // Turning each target pixel backwards to find its source leaves no holes. Positive
            // angles turn clockwise on screen, as y points down; uncovered corners become key.
            double sx = c * px + s * py + cx, sy = -s * px + c * py + cy;
            out.set(x, y, src.at(static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy))));
        }
    return out;
}

// Picks the middle of each block, as averaged palette indices would give unrelated colours: with
// factor 4, pixel (0, 0) comes from (2, 2). Leftover columns and rows are dropped.
Image shrunk(const Image &src, int factor) {
    Image out(src.w / factor, src.h / factor);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            out.set(x, y, src.at(x * factor + factor / 2, y * factor + factor / 2));
    return out;
}

// An 8-bit indexed picture and the few drawing tools the pictures are made
// with. Index 0 (pal::kKey) is the transparent key everywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;

    Image() = default;
    Image(int width, int height, uint8_t fill = 0) : w(width), h(height), px(size_t(width) * height, fill) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    uint8_t at(int x, int y) const { return inside(x, y) ? px[size_t(y) * w + x] : 0; }
    void set(int x, int y, uint8_t c) {
        if (inside(x, y)) px[size_t(y) * w + x] = c;
    }
};

// What a shape is filled with: one colour or a colour chosen per pixel.
class Paint {
   public:
    Paint(uint8_t colour) : fn_([colour](int, int) { return colour; }) {}
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<uint8_t, F, int, int>>>
    Paint(F fn) : fn_(std::move(fn)) {}
    uint8_t operator()(int x, int y) const { return fn_(x, y); }

   private:
    std::function<uint8_t(int, int)> fn_;
};

struct Pt {
    double x, y;
};

void fillRect(Image &img, int x, int y, int w, int h, const Paint &paint);
void fillEllipse(Image &img, double cx, double cy, double rx, double ry, const Paint &paint);
void fillPolygon(Image &img, const std::vector<Pt> &pts, const Paint &paint);
// A stroke of the given width with round ends.
void stroke(Image &img, double x0, double y0, double x1, double y1, double width, const Paint &paint);
// An elliptical arc outline from angle a0 to a1 (radians, 0 = right, y down).
void arc(Image &img, double cx, double cy, double rx, double ry, double a0, double a1, const Paint &paint);

// Gives every opaque shape a one-pixel rim of `colour` on the key pixels next
// to it (four neighbours).
void outline(Image &img, uint8_t colour);
// Copies src onto dst at (dx, dy); key pixels of src are skipped when keyed.
void blit(Image &dst, const Image &src, int dx, int dy, bool keyed = true);
// Copies the rectangle (sx, sy, w, h) of src onto dst at (dx, dy), keyed.
void blitRect(Image &dst, const Image &src, int dx, int dy, int sx, int sy, int w, int h);
// Darkens every pixel inside the rectangle by `steps` shades of its ramp.
void darkenRect(Image &img, int x, int y, int w, int h, int steps);
// Copies src turned by `degrees` about its centre (nearest pixel).
Image rotated(const Image &src, double degrees);
// Every `factor`-th pixel of src.
Image shrunk(const Image &src, int factor);

// A small deterministic random source (xorshift32) for textures and noise.
class Rng {
   public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 1u) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // Uniform in [0, 1).
    double uni() { return (next() >> 8) / 16777216.0; }
    // Uniform in [-1, 1).
    double bi() { return uni() * 2.0 - 1.0; }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

   private:
    uint32_t s_;
};

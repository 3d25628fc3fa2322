// frame_compare.cpp - runs the same scripts on two frame recorders side by
// side and compares every presented frame they write: size, palette and
// every pixel's index. Prints one line per script; on a difference it names
// the first frames that differ, where, and writes both versions of the first
// one as BMP files into the working folder.
//
//   frame_compare REFERENCE VARIANT SCRIPT...
#include <SDL.h>

#include <cstdio>
#include <string>

#include "frame_stream.h"

namespace {

// popen hands its command to a shell, so each path is wrapped in single quotes. A quote inside the
// path closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
// returned.
std::string BaseName(const std::string &path) { return path.substr(path.find_last_of('/') + 1); }

void SaveBmp(const frames::Frame &f, const std::string &path) {
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, f.w, f.h, 8, 0, 0, 0, 0);
    if (s == nullptr) return;
    SDL_Color colors[256] = {};
    const int n = static_cast<int>(f.rgb.size() / 3);
    // ReadNext refuses more than 256 palette entries, so n fits colors; entries past n stay black.
    for (int i = 0; i < n; i++) colors[i] = {f.rgb[3 * i], f.rgb[3 * i + 1], f.rgb[3 * i + 2], 0};
    SDL_SetPalette(s, SDL_LOGPAL, colors, 0, n);
    for (int y = 0; y < f.h; y++) {
        for (int x = 0; x < f.w; x++) {
            // Surface rows may be padded to pitch bytes, while f.pixels is packed at w bytes a
            // row, so the two sides need different row strides.
            static_cast<Uint8 *>(s->pixels)[y * s->pitch + x] = f.pixels[static_cast<size_t>(y) * f.w + x];
        }
    }
    SDL_SaveBMP(s, path.c_str());
    SDL_FreeSurface(s);
}

// What differs between two frames, or "" when they are the same.
std::string Difference(const frames::Frame &a, const frames::Frame &b) {
    char text[200];
    // The checks run from size to palette to pixels, and the first kind that differs is the only
    // one reported. Later steps rely on earlier ones: equal sizes let the pixel loop index both
    // frames with one counter.
    if (a.w != b.w || a.h != b.h) {
        snprintf(text, sizeof text, "size %dx%d against %dx%d", a.w, a.h, b.w, b.h);
        return text;
    }
    if (a.rgb != b.rgb) {
        if (a.rgb.size() != b.rgb.size()) {
            snprintf(text, sizeof text, "%zu palette entries against %zu", a.rgb.size() / 3,
                     b.rgb.size() / 3);
            return text;
        }
        // This search needs no bound, because the two vectors have equal length and are known to
        // differ. Dividing by 3 turns the byte into its entry: byte 7 belongs to entry 2.
        size_t i = 0;
        while (a.rgb[i] == b.rgb[i]) i++;
        i /= 3;
        snprintf(text, sizeof text, "palette entry %zu is (%d,%d,%d) against (%d,%d,%d)", i, a.rgb[3 * i],
                 a.rgb[3 * i + 1], a.rgb[3 * i + 2], b.rgb[3 * i], b.rgb[3 * i + 1], b.rgb[3 * i + 2]);
        return text;
    }
    long count = 0;
    size_t first = 0;
    for (size_t i = 0; i < a.pixels.size(); i++) {
        if (a.pixels[i] == b.pixels[i]) continue;
        if (count++ == 0) first = i;
    }
    if (count == 0) return "";
    // Pixels are stored row after row: with a width of 320, offset 650 is x 10, y 2.
    const int x = static_cast<int>(first % a.w), y = static_cast<int>(first / a.w);
    snprintf(text, sizeof text, "%ld pixels, the first at (%d, %d): index %d against %d", count, x, y,
             a.pixels[first], b.pixels[first]);
    return text;
}

// 0 when both recorders ran the script to its end with the same frames.
int CompareScript(const std::string &reference, const std::string &variant, const std::string &script) {
    // Both recorders start before either is read, so they run at the same time, each held back by
    // its pipe when it gets ahead.
    FILE *ref = popen((Quote(reference) + " " + Quote(script)).c_str(), "r");
    FILE *var = popen((Quote(variant) + " " + Quote(script)).c_str(), "r");
    if (ref == nullptr || var == nullptr) {
        fprintf(stderr, "%s: cannot start the recorders\n", script.c_str());
        return 1;
    }
    frames::Frame a, b;
    int frame = 0, differing = 0, shown = 0;
    int endA = 0, endB = 0, statusA = 0, statusB = 0;
    bool broken = false;
    for (;; frame++) {
        // One item is taken from each stream per round, which keeps a and b at the same frame
        // number.
        const frames::Read ra = frames::ReadNext(ref, a, endA, statusA);
        const frames::Read rb = frames::ReadNext(var, b, endB, statusB);
        if (ra == frames::Read::Broken || rb == frames::Read::Broken) {
            fprintf(stderr, "%s: the %s stream breaks off at frame %d\n", script.c_str(),
                    ra == frames::Read::Broken ? "reference" : "variant", frame);
            broken = true;
            break;
        }
        if (ra != rb) {
            fprintf(stderr, "%s: the %s ends at frame %d while the other goes on\n", script.c_str(),
                    ra == frames::Read::End ? "reference" : "variant", frame);
            broken = true;
            break;
        }
        if (ra == frames::Read::End) break;
        const std::string diff = Difference(a, b);
        if (diff.empty()) continue;
        // Only the first differing frame is saved as pictures; later ones are still counted.
        if (differing++ == 0) {
            const std::string stem = script + "-frame" + std::to_string(frame);
            SaveBmp(a, stem + "-" + BaseName(reference) + ".bmp");
            SaveBmp(b, stem + "-" + BaseName(variant) + ".bmp");
        }
        if (shown < 5) {
            shown++;
            fprintf(stderr, "%s: frame %d differs: %s\n", script.c_str(), frame, diff.c_str());
        }
    }
    // Read what is left so that neither recorder blocks on its pipe.
    for (int c; (c = fgetc(ref)) != EOF;) {
    }
    for (int c; (c = fgetc(var)) != EOF;) {
    }
    // pclose waits for the recorder to end and returns a wait status, not the bare exit code. The
    // status from the closing header is checked too, so a script failure reported only there also
    // counts.
    const int exitA = pclose(ref), exitB = pclose(var);
    if (exitA != 0 || exitB != 0 || statusA != 0 || statusB != 0) {
        fprintf(stderr, "%s: a recorder failed its script (reference %d, variant %d)\n", script.c_str(),
                exitA, exitB);
        broken = true;
    }
    // The loop leaves frame at the index of the item that stopped it, which is also the number of
    // frames compared: an end read at index 3 follows frames 0, 1 and 2.
    if (broken || differing > 0) {
        printf("%s: %d frames compared, %d differ%s\n", script.c_str(), frame, differing,
               broken ? ", and the run broke off" : "");
        return 1;
    }
    printf("%s: %d frames, every one identical (%s against %s)\n", script.c_str(), frame,
           BaseName(variant).c_str(), BaseName(reference).c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s REFERENCE VARIANT SCRIPT...\n", argv[0]);
        return 2;
    }
    int failed = 0;
    // A failed script does not stop the later ones. The sum is reduced to 0 or 1, leaving 2 for
    // wrong usage.
    for (int i = 3; i < argc; i++) failed += CompareScript(argv[1], argv[2], argv[i]);
    return failed == 0 ? 0 : 1;
}

// kovrin-assetgen: writes the game's complete run tree.
//
//   kovrin-assetgen OUTDIR [--previews PREVIEWDIR]
//   kovrin-assetgen --icons ICONDIR
//   kovrin-assetgen --web-icons DIR
//   kovrin-assetgen --web-poster FILE
//
// Every picture is drawn and every sound synthesized here; nothing is read.
// The icons for desktops are written apart, as ICONDIR/NxN/apps/kovrin.png
// (the layout of an icon theme), because they are installed, not played;
// the browser page's icons as DIR/icon-N.png, at the sizes browsers ask a
// web app's manifest for; the page's poster as FILE: the title screen, which
// the page shows in the game's place from its first paint until the game
// starts (packed: it is part of the page itself).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "audiofile.h"
#include "bmp.h"
#include "effects.h"
#include "music.h"
#include "pictures.h"
#include "preview.h"

namespace fs = std::filesystem;

namespace {

bool touch(const fs::path &path) {
    FILE *f = std::fopen(path.c_str(), "wb");
    return f && std::fclose(f) == 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: kovrin-assetgen OUTDIR [--previews PREVIEWDIR]\n"
                 "       kovrin-assetgen --icons ICONDIR\n"
                 "       kovrin-assetgen --web-icons DIR\n"
                 "       kovrin-assetgen --web-poster FILE\n");
    return 2;
}

// The sizes desktops look for in the hicolor theme.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

int writeIcons(const fs::path &dir) {
    bool ok = true;
    for (int size : kIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::error_code ec;
        fs::create_directories(dir / name / "apps", ec);
        ok = !ec && writePng((dir / name / "apps/kovrin.png").string(), makeIcon(size), true) && ok;
    }
    if (!ok) std::fprintf(stderr, "kovrin-assetgen: could not write every icon\n");
    return ok ? 0 : 1;
}

// What browsers look for in a web app's manifest: 192 for the home screen,
// 512 for the splash screen.
constexpr int kWebIconSizes[] = {192, 512};

int writeWebIcons(const fs::path &dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    bool ok = !ec;
    for (int size : kWebIconSizes) {
        const std::string name = "icon-" + std::to_string(size) + ".png";
        // Packed: a page's first visit fetches them.
        ok = ok && writePng((dir / name).string(), makeIcon(size), true, true);
    }
    if (!ok) std::fprintf(stderr, "kovrin-assetgen: could not write every icon\n");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) return writeIcons(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--web-icons") == 0) return writeWebIcons(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--web-poster") == 0) {
        if (writePng(argv[2], titleScreen(), false, true)) return 0;
        std::fprintf(stderr, "kovrin-assetgen: could not write %s\n", argv[2]);
        return 1;
    }
    if (argc != 2 && argc != 4) return usage();
    if (argc == 4 && std::strcmp(argv[2], "--previews") != 0) return usage();
    const fs::path out = argv[1];
    std::error_code ec;
    for (const char *dir : {"image/title", "image/player", "image/bak", "image/sys", "sound/bgm", "sound/se",
                            "save", "replay/0"}) {
        fs::create_directories(out / dir, ec);
        if (ec) {
            std::fprintf(stderr, "cannot create %s: %s\n", (out / dir).c_str(), ec.message().c_str());
            return 1;
        }
    }
    bool ok = touch(out / "save/.keep") && touch(out / "replay/0/.keep");

    const struct {
        const char *path;
        Image (*make)();
    } pictures[] = {
        {"image/color.bmp", makePaletteChart},
        {"image/a_logo.bmp", makeLogo},
        {"image/title/title1.bmp", makeTitle},
        {"image/title/scl.bmp", makeUnderline},
        {"image/title/stageselect.bmp", makeStageSelect},
        {"image/player/ri0.bmp", makeSpriteSheet},
        {"image/bak/bak.bmp", makeBackground},
        {"image/player/clear.bmp", makeResults},
        {"image/sys/fonts2.bmp", makeDigitFont},
    };
    for (const auto &p : pictures) ok = writeBmp((out / p.path).string(), p.make()) && ok;

    for (const char *name : kEffectNames)
        ok = writeWav((out / "sound/se" / (std::string(name) + ".wav")).string(), renderEffect(name)) && ok;

    for (int n = 1; n <= kMusicCount; ++n) {
        StereoTrack t = renderMusic(n);
        std::string file = "sound/bgm/0" + std::to_string(n) + ".ogg";
        ok = writeOgg((out / file).string(), t.left, t.right, 0.3f, 0x6b6f7600 + n) && ok;
    }

    if (argc == 4) {
        fs::create_directories(argv[3], ec);
        ok = !ec && writePreviews(argv[3]) && ok;
    }
    if (!ok) std::fprintf(stderr, "kovrin-assetgen: could not write every file\n");
    return ok ? 0 : 1;
}

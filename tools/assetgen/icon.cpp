// The application icon: the emblem of the logo screen, drawn anew at every
// size a desktop asks for rather than shrunk, so small icons stay sharp.
#include <algorithm>

#include "pictures.h"

Image makeIcon(int size) {
    Image img(size, size, pal::kKey);
    // The emblem spans about 142 by 118 units around a point 3 units below
    // the log's centre; one pixel is kept free all round for the rim.
    const double k = (size - 4) / 142.0;
    drawEmblem(img, size / 2.0, size / 2.0 - 3 * k, k, false);
    outline(img, pal::shade(pal::Bark, 0));
    return img;
}

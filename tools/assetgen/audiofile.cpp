#include "audiofile.h"
bool writeWav(const std::string &, const std::vector<float> &) { return true; }
bool writeOgg(const std::string &, const std::vector<float> &, const std::vector<float> &, float, int) {
    return true;
}

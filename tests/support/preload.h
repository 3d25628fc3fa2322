// preload.h - a library's path as LD_PRELOAD can take it. The loader splits
// that variable at spaces and colons and knows no quoting, so a library
// whose path has either (a checkout in "My games/") is preloaded from a
// copy in a folder of its own under /tmp, removed with the object.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class PreloadCopy {
   public:
    explicit PreloadCopy(const std::string &library) : path_(library) {
        if (library.find_first_of(" :") == std::string::npos) return;
        char dir[] = "/tmp/kovrin-preload-XXXXXX";
        if (mkdtemp(dir) == nullptr) return;  // the path as it is: the run then fails
        dir_ = dir;
        const std::filesystem::path copy =
            std::filesystem::path(dir_) / std::filesystem::path(library).filename();
        std::error_code ec;
        std::filesystem::copy_file(library, copy, ec);
        if (!ec) path_ = copy.string();
    }
    ~PreloadCopy() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    PreloadCopy(const PreloadCopy &) = delete;
    PreloadCopy &operator=(const PreloadCopy &) = delete;

    const std::string &path() const { return path_; }

   private:
    std::string path_, dir_;
};

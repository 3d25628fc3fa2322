// binary_stdout.cpp - the frame recorder's standard output carries bytes,
// not text: on Windows it is put in binary mode before main runs, so a
// byte 10 is not written as 13 10.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {
struct BinaryStdout {
    BinaryStdout() { _setmode(_fileno(stdout), _O_BINARY); }
} binaryStdout;
}  // namespace

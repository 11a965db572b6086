/*
 * Finds the test, program and output folders from the running test executable's path, and reads
 * and writes whole files. WriteSharedFile writes under a private name and then moves the file into
 * place, retrying while another process holds the target open. SendMouseInput turns a screen pixel
 * into the absolute coordinates SendInput expects.
 */
#include "TestSupport.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>

namespace tvmtest {

// Test programs live in build/tests/; everything else is found from there.
std::string TestsDir()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    // Keeps the path up to and including its last backslash, which drops the executable's file
    // name.
    return p.substr(0, p.find_last_of('\\') + 1);
}

std::string BinDir()
{
    std::string tests = TestsDir();
    std::string build = tests.substr(0, tests.find_last_of('\\', tests.size() - 2) + 1);
    return build + "bin\\";
}

std::string OutputDir()
{
    return TestsDir() + "output\\";
}

void WriteFile(const std::string& fileName, const Bytes& bytes)
{
    FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + fileName);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

Bytes ReadFile(const std::string& fileName)
{
    Bytes bytes;
    FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

void WriteSharedFile(const std::string& fileName, const Bytes& bytes)
{
    // Identical content is left alone, so a file that other processes may have open is not
    // replaced needlessly.
    if (ReadFile(fileName) == bytes) return;
    // The process id in the temporary name keeps test programs writing at the same time from
    // sharing one file.
    const std::string part = fileName + "." + std::to_string(GetCurrentProcessId()) + ".part";
    WriteFile(part, bytes);
    // A reader holding the old file open keeps it from being replaced until it lets go.
    for (int attempt = 1; !MoveFileExA(part.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING); ++attempt) {
        // 200 attempts 50 ms apart give about ten seconds before giving up and removing the
        // temporary file.
        if (attempt == 200) {
            DeleteFileA(part.c_str());
            throw std::runtime_error("cannot replace " + fileName);
        }
        Sleep(50);
    }
}

void SendMouseInput(POINT screen, DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute input runs from 0 to 65536 across the primary screen: x 960 on a 1920-wide screen
    // gives 32768, plus one.
    input.mi.dx = MulDiv(screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    input.mi.dy = MulDiv(screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    SendInput(1, &input, sizeof(input));
}

}

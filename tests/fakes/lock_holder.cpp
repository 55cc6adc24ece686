// SPDX-License-Identifier: MIT
// Another program holding the virtual port's lock, as one stopped in a
// debugger or preempted on a loaded machine does. Says "held" once it has the
// lock, then lets go after MS milliseconds (spent on the CPU with "spin", as a
// program that runs but is slow to let go), or when its standard input ends.
// Usage: lock_holder [--name NAME] PATH ofd|posix|shared [MS [spin]]
//   --name: (Linux) the process's name, as the system shows it to the port;
//   ofd: an exclusive open file description lock, as the port takes;
//   posix: an exclusive classic POSIX lock (Python's fcntl.lockf), on Windows
//   the same LockFileEx lock as ofd; shared: a shared one, as a read takes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

int main(int argc, char* argv[]) {
    if (argc >= 3 && std::strcmp(argv[1], "--name") == 0) {
#if defined(__linux__)
        // The kernel keeps the first 15 bytes, whatever they are.
        if (prctl(PR_SET_NAME, argv[2], 0, 0, 0) != 0) {
            std::perror("lock_holder: prctl");
            return 1;
        }
#endif
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    if (argc < 3 || argc > 5) {
        std::fputs("usage: lock_holder [--name NAME] PATH ofd|posix|shared [MS [spin]]\n", stderr);
        return 2;
    }
    const bool spin = argc == 5 && std::strcmp(argv[4], "spin") == 0;
    const std::string kind = argv[2];
    const bool exclusive = kind != "shared";
    int holdMs = argc >= 4 ? std::atoi(argv[3]) : -1;
#if defined(_WIN32)
    std::wstring path(MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, path.data(), int(path.size()));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED whole{};
    if (file == INVALID_HANDLE_VALUE ||
        !LockFileEx(file, exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD, MAXDWORD, &whole)) {
        std::fprintf(stderr, "lock_holder: cannot lock %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
#else
    const int file = open(argv[1], O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (file < 0 || fcntl(file, kind == "posix" ? F_SETLK : F_OFD_SETLK, &lock) != 0) {
        std::fprintf(stderr, "lock_holder: cannot lock %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
#endif
    std::puts("held");
    std::fflush(stdout);
    if (spin) { // until the time is up, or (POSIX) its input ends
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs);
        while (std::chrono::steady_clock::now() < end) {
#if !defined(_WIN32)
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (poll(&input, 1, 0) != 0) {
                break;
            }
#endif
        }
        holdMs = 0;
    }
#if defined(_WIN32)
    if (holdMs >= 0) {
        Sleep(DWORD(holdMs));
    } else {
        char ignored[64];
        DWORD got = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), ignored, sizeof ignored, &got, nullptr) &&
               got > 0) {
        }
    }
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
#else
    if (holdMs >= 0) {
        poll(nullptr, 0, holdMs);
    } else {
        char ignored[64];
        while (read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
        }
    }
    close(file);
#endif
    return 0;
}

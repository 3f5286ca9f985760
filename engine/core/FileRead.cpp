/*
 * Opens a path, checks what the open descriptor refers to, then reads it in chunks into the
 * caller's string. Kind and size are tested on the descriptor, not the path, so they describe the
 * very file that is read. Each exit after a successful open closes the descriptor, and each
 * failure leaves the output empty.
 */
#include "engine/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace haul {

namespace {
FileReadResult Failure(int error, std::string problem) {
    return {error, std::move(problem)};
}

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "not a regular file";
}
}  // namespace

FileReadResult ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes) {
    out.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == EISDIR) return Failure(err, "is a folder, not a file");
        return Failure(err, std::string("cannot be opened: ") + std::strerror(err));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Saved before the close, which may set errno itself.
        int err = errno;
        ::close(fd);
        return Failure(err, std::string("cannot be read: ") + std::strerror(err));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Failure(EISDIR, "is a folder, not a file");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failure(EINVAL, std::string("is ") + KindOf(st.st_mode) + ", not a regular file");
    }
    // A file of exactly maxBytes passes; one byte more is refused before anything is read.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return Failure(EFBIG, "is larger than " + std::to_string(maxBytes) + " bytes");
    }
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal arrived before any byte was read, so the read is simply tried again.
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            // Drops the chunks already appended, so a caller never sees half a file.
            out.clear();
            return Failure(err, std::string("cannot be read: ") + std::strerror(err));
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
        // The size from fstat is only a snapshot. With a limit of 100, a file that was 90 bytes
        // then and yields 120 now ends here.
        if (out.size() > maxBytes) {  // grew while being read
            ::close(fd);
            out.clear();
            return Failure(EFBIG, "is larger than " + std::to_string(maxBytes) + " bytes");
        }
    }
    ::close(fd);
    return {};
}

}  // namespace haul

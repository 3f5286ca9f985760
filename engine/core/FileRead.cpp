/*
 * Reads a whole regular file into a string, and tells ahead of time why an output file or folder
 * could not be written. The reader opens the path once and does its checks and reads on that
 * descriptor, so the file examined is the file read. The output checks only query the file system
 * and create nothing, so their answer holds for the moment of the call.
 */
#include "engine/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace haul {

namespace {
// `error` must be non-zero, since ok() takes 0 as success.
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
    // Cleared before anything can fail, so a failed call never leaves an earlier file's bytes in
    // `out`.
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
        // Saved first because close() may overwrite errno.
        int err = errno;
        ::close(fd);
        return Failure(err, std::string("cannot be read: ") + std::strerror(err));
    }
    // Opening a folder read-only can succeed, so the open alone does not rule one out.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Failure(EISDIR, "is a folder, not a file");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failure(EINVAL, std::string("is ") + KindOf(st.st_mode) + ", not a regular file");
    }
    // A file of exactly maxBytes passes.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return Failure(EFBIG, "is larger than " + std::to_string(maxBytes) + " bytes");
    }
    // The size is only a hint for the allocation: the loop runs until read() returns 0, so a file
    // that reports size 0 yet has content, as many under /proc do, is still read whole.
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            out.clear();
            return Failure(err, std::string("cannot be read: ") + std::strerror(err));
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
        // With maxBytes 10, a file of 10 bytes at fstat that has 12 by now is refused here.
        if (out.size() > maxBytes) {  // grew while being read
            ::close(fd);
            out.clear();
            return Failure(EFBIG, "is larger than " + std::to_string(maxBytes) + " bytes");
        }
    }
    ::close(fd);
    return {};
}

namespace {
// Why the folder that would hold a new entry cannot: "" when it can.
std::string ParentProblem(const std::string& path) {
    // Trailing slashes go first so that "out/run/" yields "out", not "out/run"; "/run" has its
    // slash at 0 and yields "/".
    std::string parent = path;
    while (!parent.empty() && parent.back() == '/') parent.pop_back();
    const size_t slash = parent.rfind('/');
    if (slash == std::string::npos) return "";  // the working folder
    parent = slash == 0 ? "/" : parent.substr(0, slash);
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0) {
        if (errno == ELOOP) return parent + " is a loop of symbolic links";
        if (errno == ENOTDIR) return parent + " is not a folder";
        if (errno == ENOENT) return "there is no folder " + parent;
        return parent + " cannot be reached: " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return parent + " is not a folder";
    if (::access(parent.c_str(), W_OK) != 0)
        return "the folder " + parent + " cannot be written: " + std::strerror(errno);
    return "";
}
}  // namespace

std::string OutputFileProblem(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
        // /dev/full, a FIFO (opening one blocks until a reader comes), a socket.
        if (!S_ISREG(st.st_mode)) return "is not a regular file (a FIFO, socket or device)";
        if (::access(path.c_str(), W_OK) != 0)
            return std::string("cannot be written: ") + std::strerror(errno);
        return ParentProblem(path);  // replaced by a rename in some writers
    }
    if (errno == ELOOP) return "is a loop of symbolic links";
    if (errno == ENOENT) {
        // A dangling link would be written through to wherever it points.
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return "is a symbolic link to nothing";
    }
    // Also explains a bad path: for "a.txt/b" with a.txt a regular file, stat fails with ENOTDIR
    // and the parent check reports that a.txt is not a folder.
    return ParentProblem(path);
}

std::string OutputFolderProblem(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return "is not a folder";
        if (::access(path.c_str(), W_OK) != 0)
            return std::string("cannot be written: ") + std::strerror(errno);
        return "";
    }
    if (errno == ELOOP) return "is a loop of symbolic links";
    if (errno == ENOTDIR) return "cannot be made: a part of it is not a folder";
    // Made with the folders above it: the nearest one that exists must be a folder.
    std::string above = path;
    // For "out/a/b" with only "out" present, "out/a" fails, then "out" is found and decides. Each
    // pass drops one part, so the walk ends at the root at the latest, or when a relative path has
    // no slash left.
    while (true) {
        while (!above.empty() && above.back() == '/') above.pop_back();
        const size_t slash = above.rfind('/');
        if (slash == std::string::npos) return "";
        above = slash == 0 ? "/" : above.substr(0, slash);
        if (::stat(above.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return "cannot be made: " + above + " is not a folder";
            return "";
        }
        if (errno == ELOOP) return "cannot be made: " + above + " is a loop of symbolic links";
        if (above == "/") return "";
    }
}

}  // namespace haul

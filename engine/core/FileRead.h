#pragma once
// Reading a whole data file from a path a person typed or a download left:
// never blocks on a FIFO or a device, refuses folders and anything else that
// is not a regular file, and stops at a size no data file of the game reaches.
#include <cstddef>
#include <string>

namespace haul {

struct FileReadResult {
    // 0 when the bytes were read, else the errno value that explains why not
    // (ENOENT or ENOTDIR for nothing there; EISDIR for a folder; EINVAL for
    // another kind of file; EFBIG for a file over the size limit).
    int error = 0;
    // Why not, as the end of a sentence that starts with the path:
    // "is a folder, not a file", "cannot be opened: Permission denied".
    std::string problem;
    bool ok() const { return error == 0; }
};

FileReadResult ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes);

// Why a file cannot be written at `path` (made or replaced), as the end of a
// sentence that starts with the path: "is a folder, not a file", "is not a
// regular file (a FIFO, socket or device)", "is a loop of symbolic links",
// "there is no folder out", "out is not a folder"; "" when it can. Checked
// before a run whose output is written as it goes or at its end, so that
// such a run is refused at once rather than lost at the end.
std::string OutputFileProblem(const std::string& path);
// The same for a folder files are written into (made when missing).
std::string OutputFolderProblem(const std::string& path);

}  // namespace haul

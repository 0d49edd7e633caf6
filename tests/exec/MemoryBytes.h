#pragma once

#include "exec/ScriptFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace testbytes {

/// A script file held in memory, which a test may change or make unreadable from a byte on
/// while it is read, as a disk that gives out does; readers see the change at once.
struct MemoryFile {
    static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

    std::string bytes;
    /// Reading from this byte on fails with "Input/output error".
    std::size_t failAt = kNever;
};

class MemoryBytes final : public exec::ScriptBytes {
public:
    explicit MemoryBytes(std::shared_ptr<const MemoryFile> file)
        : file_(std::move(file))
    {
    }

    void skip(std::size_t offset) override { at_ = offset; }

    std::size_t read(char* out, std::size_t size) override
    {
        const std::string& bytes = file_->bytes;
        if (at_ >= bytes.size())
            return 0;
        if (at_ >= file_->failAt)
            throw exec::FileError("Input/output error");
        const std::size_t n = std::min({ size, bytes.size() - at_, file_->failAt - at_ });
        std::memcpy(out, bytes.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::shared_ptr<const MemoryFile> file_;
    std::size_t at_ = 0;
};

inline exec::OpenScriptBytes opener(std::shared_ptr<MemoryFile> file)
{
    return [file]() -> std::unique_ptr<exec::ScriptBytes> { return std::make_unique<MemoryBytes>(file); };
}

/// A file of these bytes, unreadable from byte failAt on.
inline exec::OpenScriptBytes memoryFile(std::string bytes, std::size_t failAt = MemoryFile::kNever)
{
    return opener(std::make_shared<MemoryFile>(MemoryFile { std::move(bytes), failAt }));
}

} // namespace testbytes

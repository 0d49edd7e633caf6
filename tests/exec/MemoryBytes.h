#pragma once

#include "exec/ScriptFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace testbytes {

/// The bytes of a script file held in memory; reading from byte `failAt` on fails as a disk
/// that stops being readable does.
class MemoryBytes final : public exec::ScriptBytes {
public:
    static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

    explicit MemoryBytes(std::string bytes, std::size_t failAt = kNever)
        : bytes_(std::move(bytes))
        , failAt_(failAt)
    {
    }

    std::size_t read(char* out, std::size_t size) override
    {
        if (at_ >= failAt_ && at_ < bytes_.size())
            throw exec::FileError("Input/output error");
        const std::size_t n = std::min({ size, bytes_.size() - at_, failAt_ - at_ });
        std::memcpy(out, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::string bytes_;
    std::size_t failAt_;
    std::size_t at_ = 0;
};

/// Each reading sees `bytes`; from the `failingReading`th one (1-based) on, reading fails at
/// `failAt`.
inline exec::OpenScriptBytes memoryFile(
    std::string bytes, std::size_t failAt = MemoryBytes::kNever, int failingReading = 1)
{
    auto readings = std::make_shared<int>(0);
    return
        [bytes = std::move(bytes), failAt, failingReading, readings]() -> std::unique_ptr<exec::ScriptBytes> {
            ++*readings;
            return std::make_unique<MemoryBytes>(
                bytes, *readings >= failingReading ? failAt : MemoryBytes::kNever);
        };
}

} // namespace testbytes

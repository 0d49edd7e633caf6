#include "exec/ScriptFile.h"

#include "exec/StatementCount.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace exec {

namespace {

class FileBytes final : public ScriptBytes {
public:
    explicit FileBytes(std::FILE* file)
        : file_(file)
    {
    }
    ~FileBytes() override { std::fclose(file_); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    void skip(std::size_t offset) override
    {
        errno = 0;
        if (::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
            throw FileError(errno != 0 ? std::strerror(errno) : "the file cannot be read");
    }

    std::size_t read(char* out, std::size_t size) override
    {
        errno = 0;
        const std::size_t n = std::fread(out, 1, size, file_);
        if (n < size && std::ferror(file_))
            throw FileError(errno != 0 ? std::strerror(errno) : "the file cannot be read");
        return n;
    }

private:
    std::FILE* file_;
};

// Line ends among the bytes: CR LF, LF and CR each end a line; `before` is the byte before
// them (a LF right after a CR belongs to it).
std::size_t lineEnds(std::string_view bytes, char before)
{
    std::size_t n = 0;
    for (const char c : bytes) {
        n += c == '\r' || (c == '\n' && before != '\r');
        before = c;
    }
    return n;
}

} // namespace

void ScriptBytes::skip(std::size_t offset)
{
    std::string dropped(std::min<std::size_t>(offset, 1 << 16), '\0');
    for (std::size_t left = offset; left > 0;) {
        const std::size_t n = read(dropped.data(), std::min(left, dropped.size()));
        if (n == 0)
            return;
        left -= n;
    }
}

OpenScriptBytes openScriptFile(const std::string& path)
{
    return [path]() -> std::unique_ptr<ScriptBytes> {
        errno = 0;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            throw FileError(errno != 0 ? std::strerror(errno) : "the file cannot be opened");
        // Parts of a few MB go straight into the caller's buffer.
        std::setvbuf(file, nullptr, _IONBF, 0);
        return std::make_unique<FileBytes>(file);
    };
}

// The reading of the file for its run: parts cut by the splitter, each the bytes left after
// the last statement of the one before plus the next piece, with the terminator that part
// left. A part in which no statement ends reads a piece as large as what it holds, so that a
// long statement costs a few parts, not one per piece. It reads no more than the first
// reading found: a file that is shorter now changed.
class ScriptFile::Cutter {
public:
    static constexpr std::size_t kFirstPiece = 64 * 1024;

    Cutter(std::unique_ptr<ScriptBytes> bytes, std::string terminator, bool spacesRequired,
        bool removeComments, std::size_t pieceSize, std::size_t limit)
        : bytes_(std::move(bytes))
        , terminator_(std::move(terminator))
        , spacesRequired_(spacesRequired)
        , removeComments_(removeComments)
        , pieceSize_(std::max<std::size_t>(pieceSize, 1))
        , limit_(limit)
    {
    }

    /// Cuts the next part into `pars`. False once the file is done. Throws ParseError with the
    /// place in the file and FileError with the reason alone.
    bool next(TScriptPars& pars)
    {
        if (done_)
            return false;
        buffer_.erase(0, resume_);
        offset_ += resume_;
        resume_ = 0;
        if (!end_)
            fill();
        pars.Terminator = terminator_;
        pars.SpacesRequired = spacesRequired_;
        pars.RemoveComments = removeComments_;
        pars.TextGoesOn = !end_;
        // The part keeps a copy, in which its statements lie and comments may be blanked; the
        // bytes after its last statement go on into the next part as they were.
        pars.SetScriptText(buffer_);
        try {
            pars.Parse();
        } catch (const ParseError& e) {
            throw ParseError(
                e.what(), e.position() == ParseError::npos ? e.position() : offset_ + e.position());
        }
        count_ = pars.Count();
        resume_ = pars.ResumeAt();
        terminator_ = pars.Terminator;
        done_ = end_;
        return true;
    }

    /// The last part as read from the file, before any comment was blanked; its first byte's
    /// place in the file; where its statements end; how many it gave.
    const std::string& bytes() const { return buffer_; }
    std::size_t offset() const { return offset_; }
    std::size_t resume() const { return resume_; }
    std::size_t count() const { return count_; }

private:
    void fill()
    {
        // The first piece is small, so that the first statement goes out at once.
        const std::size_t piece = read_ == 0 ? std::min(pieceSize_, kFirstPiece) : pieceSize_;
        const std::size_t want = std::min(std::max(piece, buffer_.size()), limit_ - read_);
        const std::size_t old = buffer_.size();
        buffer_.resize(old + want);
        std::size_t got = 0;
        try {
            while (got < want) {
                const std::size_t n = bytes_->read(buffer_.data() + old + got, want - got);
                if (n == 0)
                    break;
                got += n;
                read_ += n;
            }
        } catch (const FileError&) {
            buffer_.resize(old + got);
            throw;
        }
        buffer_.resize(old + got);
        if (got < want)
            throw FileError("the file ended early; it changed while it ran");
        end_ = read_ == limit_;
    }

    std::unique_ptr<ScriptBytes> bytes_;
    std::string terminator_;
    bool spacesRequired_;
    bool removeComments_;
    std::size_t pieceSize_;
    std::size_t limit_;
    std::string buffer_;
    std::size_t offset_ = 0;
    std::size_t resume_ = 0;
    std::size_t count_ = 0;
    std::size_t read_ = 0;
    bool end_ = false; // the buffer holds the file's last byte
    bool done_ = false;
};

ScriptFile::ScriptFile(std::string name, OpenScriptBytes open, std::string terminator, bool spacesRequired,
    bool removeComments, std::size_t pieceSize)
    : name_(std::move(name))
    , open_(std::move(open))
    , terminator_(std::move(terminator))
    , spacesRequired_(spacesRequired)
    , removeComments_(removeComments)
    , pieceSize_(pieceSize)
{
}

ScriptFile::~ScriptFile() = default;

void ScriptFile::check(const std::function<void()>& poll)
{
    // Chunks of a quarter piece (1 MB): the few cut at the same time hold about 10 MB.
    StatementCount counter(terminator_, spacesRequired_, removeComments_, pieceSize_ / 4);
    try {
        count_ = counter.count(open_, poll);
        size_ = counter.bytesRead();
        checked_ = true;
    } catch (const FileError& e) {
        const std::size_t read = counter.bytesRead();
        const std::size_t line = read > 0 ? lineAt(read - 1) : 0;
        throw FileError("Cannot read " + name_
            + (line > 0 ? " after line " + std::to_string(line) : std::string()) + ": " + e.what());
    } catch (const ParseError& e) {
        if (e.position() == ParseError::npos)
            throw;
        const std::size_t line = lineAt(e.position());
        throw ParseError(
            std::string(e.what()) + (line > 0 ? " at line " + std::to_string(line) : std::string()));
    }
}

std::size_t ScriptFile::lineAt(std::size_t offset) const
{
    try {
        const std::unique_ptr<ScriptBytes> bytes = open_();
        std::string piece(std::min(pieceSize_, offset + 1), '\0');
        std::size_t seen = 0;
        std::size_t ends = 0;
        char before = '\0';
        while (seen < offset) {
            const std::size_t n = bytes->read(piece.data(), std::min(piece.size(), offset - seen));
            if (n == 0)
                return 0;
            ends += lineEnds(std::string_view(piece.data(), n), before);
            before = piece[n - 1];
            seen += n;
        }
        return ends + 1;
    } catch (const FileError&) {
        return 0;
    }
}

ScriptFile::Part& ScriptFile::partOf(std::size_t index)
{
    if (!checked_)
        throw std::logic_error("ScriptFile: check() must come first");
    if (index >= count_)
        throw std::out_of_range("statement index out of range");
    if (!parts_.empty() && index < parts_.front().first)
        throw std::out_of_range("statement released");
    while (index >= loaded_) {
        // A reading that failed stays failed.
        if (readError_)
            throw FileError(*readError_);
        // The line of the last byte read, for the message: the cutter's bytes begin in nextLine_.
        const auto failed = [&](const std::string& reason) {
            const std::string_view read = cutter_ ? std::string_view(cutter_->bytes()) : std::string_view();
            const std::size_t line
                = nextLine_ + lineEnds(read.substr(0, read.empty() ? 0 : read.size() - 1), lastByte_);
            return FileError("Cannot read " + name_ + " after line " + std::to_string(line)
                + ", before statement " + std::to_string(loaded_ + 1) + " of " + std::to_string(count_) + ": "
                + reason);
        };
        try {
            if (!cutter_)
                cutter_ = std::make_unique<Cutter>(
                    open_(), terminator_, spacesRequired_, removeComments_, pieceSize_, size_);
            Part& part = parts_.emplace_back();
            bool more = false;
            try {
                more = cutter_->next(part.pars);
            } catch (...) {
                parts_.pop_back();
                throw;
            }
            if (!more) {
                parts_.pop_back();
                throw FileError("it holds fewer statements than before; it changed while it ran");
            }
            // The line of each statement, counted on the bytes as read.
            const std::string_view bytes = cutter_->bytes();
            std::size_t at = 0;
            std::size_t line = nextLine_;
            const auto advance = [&](std::size_t to) {
                line += lineEnds(bytes.substr(at, to - at), at > 0 ? bytes[at - 1] : lastByte_);
                at = to;
            };
            part.first = loaded_;
            part.lines.reserve(cutter_->count());
            for (std::size_t i = 0; i < cutter_->count(); ++i) {
                advance(part.pars.StatementSpan(i).offset);
                part.lines.push_back(line);
            }
            advance(cutter_->resume());
            lastByte_ = at > 0 ? bytes[at - 1] : lastByte_;
            nextLine_ = line;
            loaded_ += cutter_->count();
            if (part.lines.empty())
                parts_.pop_back();
        } catch (const FileError& e) {
            readError_ = std::make_unique<FileError>(failed(e.what()));
            throw FileError(*readError_);
        } catch (const ParseError& e) {
            // The first reading cut the same bytes without it: they changed.
            readError_ = std::make_unique<FileError>(
                failed(std::string(e.what()) + "; the file changed while it ran"));
            throw FileError(*readError_);
        }
    }
    for (Part& part : parts_) {
        if (index < part.first + part.lines.size())
            return part;
    }
    throw std::logic_error("ScriptFile: a statement lost");
}

std::string ScriptFile::statement(std::size_t index)
{
    Part& part = partOf(index);
    return part.pars.GetStatement(index - part.first);
}

std::optional<std::string> ScriptFile::ahead(std::size_t index)
{
    try {
        return statement(index);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

void ScriptFile::release(std::size_t index)
{
    while (!parts_.empty() && parts_.front().first + parts_.front().lines.size() <= index)
        parts_.pop_front();
}

std::size_t ScriptFile::line(std::size_t index)
{
    Part& part = partOf(index);
    return part.lines[index - part.first];
}

std::string readScriptFile(const std::string& name, const OpenScriptBytes& open)
{
    std::string text;
    try {
        const std::unique_ptr<ScriptBytes> bytes = open();
        std::size_t size = 0;
        for (;;) {
            if (size == text.size())
                text.resize(size + std::max<std::size_t>(size, ScriptFile::kPieceSize));
            const std::size_t n = bytes->read(text.data() + size, text.size() - size);
            if (n == 0)
                break;
            size += n;
        }
        text.resize(size);
    } catch (const FileError& e) {
        throw FileError("Cannot read " + name + ": " + e.what());
    }
    return text;
}

} // namespace exec

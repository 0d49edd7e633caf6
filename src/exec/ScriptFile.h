#pragma once

#include "exec/ScriptBytes.h"
#include "exec/ScriptStatements.h"
#include "exec/TScriptPars.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace exec {

/// A script file cut into statements a part at a time, so that its size is bounded by
/// neither memory nor the time before the first statement: under the same rules the file
/// gives exactly the statements that the splitter gives for the same text whole.
///
/// check() reads the whole file once before anything runs: it counts the statements and finds
/// an unclosed string or comment. Then statement() reads the file again, a part ahead of the
/// statements asked for; release() lets the parts behind the run go. The second reading takes
/// no more bytes than the first found, and a file that changed in between is told as a file
/// that cannot be read.
class ScriptFile final : public ScriptStatements {
public:
    /// The bytes read at a time. A statement longer than that gets a larger part.
    static constexpr std::size_t kPieceSize = 4 << 20;

    /// `name` is how messages name the file.
    ScriptFile(std::string name, OpenScriptBytes open, std::string terminator, bool spacesRequired,
        bool removeComments, std::size_t pieceSize = kPieceSize);
    ~ScriptFile() override;
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    /// The first reading. Throws ParseError ("Unclosed string at line 12", "Unclosed comments
    /// at line 3", "Terminator is empty") or FileError; count() is known after it. `poll` is
    /// called now and then on the way (StatementCount); what it throws ends the reading.
    void check(const std::function<void()>& poll = {});

    std::size_t count() const override { return count_; }
    /// Throws FileError where the file can no longer be read.
    std::string statement(std::size_t index) override;
    std::optional<std::string> ahead(std::size_t index) override;
    void release(std::size_t index) override;

    /// The 1-based line of the file in which statement `index` begins (a line ends at CR LF,
    /// LF or CR); the statement must be one that statement() can give.
    std::size_t line(std::size_t index);

    const std::string& name() const { return name_; }

private:
    class Cutter;
    // A part of the second reading: its statements, the index of its first one and the line
    // each begins in.
    struct Part {
        TScriptPars pars;
        std::size_t first = 0;
        std::vector<std::size_t> lines;
    };

    /// The part that holds statement `index`, read as far as that.
    Part& partOf(std::size_t index);
    /// The line in which the byte at `offset` stands, reading the file again from its start;
    /// 0 when that cannot be read.
    std::size_t lineAt(std::size_t offset) const;

    std::string name_;
    OpenScriptBytes open_;
    std::string terminator_;
    bool spacesRequired_;
    bool removeComments_;
    std::size_t pieceSize_;
    bool checked_ = false;
    std::size_t count_ = 0;
    std::size_t size_ = 0; // the bytes the first reading found

    std::unique_ptr<Cutter> cutter_; // the second reading, once statements are asked for
    std::deque<Part> parts_;
    std::size_t loaded_ = 0; // the statements cut by the second reading so far
    std::size_t nextLine_ = 1; // the line in which the second reading's next part begins
    char lastByte_ = '\0'; // the byte before that part
    std::unique_ptr<FileError> readError_; // how the second reading failed
};

/// The whole file at once, for a file run as one command; throws FileError naming the file.
std::string readScriptFile(const std::string& name, const OpenScriptBytes& open);

} // namespace exec

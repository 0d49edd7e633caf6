#include "exec/StatementCount.h"

#include "exec/TScriptPars.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace exec {

namespace {

// What cutting a part of the text gave: its statements, where the last of them ends (the
// next statement's first byte), the terminator there, or the error and its place in the part.
struct Cut {
    std::size_t count = 0;
    std::size_t resume = 0;
    std::string terminator;
    std::optional<std::string> error;
    std::size_t errorAt = ParseError::npos;
};

Cut cutPart(
    std::string& text, const std::string& terminator, bool spacesRequired, bool removeComments, bool goesOn)
{
    TScriptPars pars;
    pars.Terminator = terminator;
    pars.SpacesRequired = spacesRequired;
    pars.RemoveComments = removeComments;
    pars.TextGoesOn = goesOn;
    // The splitter blanks comments in its own text, so it gets a copy then; else the text is
    // lent to it and taken back.
    if (removeComments)
        pars.SetScriptText(text);
    else
        pars.SetScriptText(std::move(text));
    Cut cut;
    try {
        pars.Parse();
    } catch (const ParseError& e) {
        cut.error = e.what();
        cut.errorAt = e.position();
    }
    cut.count = pars.Count();
    cut.resume = pars.ResumeAt();
    cut.terminator = pars.Terminator;
    if (!removeComments)
        text = pars.TakeScriptText();
    return cut;
}

bool isBlank(char c)
{
    return c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// A place where a statement is likely to begin: right after a terminator that ends its line
// (with Spaces required after the blank that follows it, which the splitter steps over), the
// terminator found from `from` on and before `until`, with at least one byte after the place.
// npos when the text holds none that its bytes can tell.
std::size_t likelyStart(std::string_view text, std::size_t from, std::size_t until,
    const std::string& terminator, bool spacesRequired)
{
    for (std::size_t at = text.find(terminator, from); at != std::string_view::npos && at < until;
         at = text.find(terminator, at + 1)) {
        const std::size_t end = at + terminator.size();
        if (end >= text.size() || !isLineEnd(text[end]))
            continue;
        if (!spacesRequired)
            return end;
        if (at > 0 && isBlank(text[at - 1]) && end + 1 < text.size())
            return end + 1;
    }
    return std::string::npos;
}

// A chunk of the text: from its first byte to the next chunk's first byte and one byte more
// (what decides whether a terminator right before it counts), or to the end for the last.
// Chunk k begins at the first likely start after a terminator in its part of the text, from
// byte k * size to (k + 1) * size (the first chunk at 0), and ends at the first likely start
// after a terminator from byte (k + 1) * size on: where the next chunk that is not empty,
// read on its own, begins.
struct Chunk {
    std::size_t index = 0;
    std::size_t start = 0;
    std::string bytes;
    bool last = false;
    // No likely start in its part: a statement goes on through it, or the text ends before.
    bool empty = false;
    bool beyond = false; // the text ends before the part

    std::optional<FileError> failed; // reading it failed at byte failedAt
    std::size_t failedAt = 0;
    Cut guess; // cut as though a statement began at start under the first terminator
};

// A few threads that cut chunks; a chunk's future is ready once its guess is.
class Workers {
public:
    explicit Workers(unsigned most)
        : most_(most)
    {
    }
    ~Workers()
    {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    std::future<void> run(std::function<void()> job)
    {
        std::packaged_task<void()> task(std::move(job));
        std::future<void> done = task.get_future();
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(task));
            if (threads_.size() < most_)
                threads_.emplace_back([this] { work(); });
        }
        wake_.notify_one();
        return done;
    }

private:
    void work()
    {
        for (;;) {
            std::packaged_task<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
                if (jobs_.empty())
                    return;
                task = std::move(jobs_.front());
                jobs_.pop_front();
            }
            task();
        }
    }

    unsigned most_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool ending_ = false;
};

unsigned workerCount()
{
    // Up to eight, which read and cut about 3 GB a second from the page cache: the count
    // before a run of a large file is a burst of a fraction of a second.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 8u);
}

} // namespace

StatementCount::StatementCount(
    std::string terminator, bool spacesRequired, bool removeComments, std::size_t chunkSize)
    : terminator_(std::move(terminator))
    , spacesRequired_(spacesRequired)
    , removeComments_(removeComments)
    , chunkSize_(std::max<std::size_t>(chunkSize, 1))
{
}

std::size_t StatementCount::count(const OpenScriptBytes& open, const std::function<void()>& poll)
{
    read_ = 0;
    if (terminator_.empty()) {
        TScriptPars pars;
        pars.Terminator.clear();
        pars.Parse(); // the splitter's own message
    }
    const std::string first = terminator_;

    // Cutting in order: the count so far, the place known to begin a statement and the
    // terminator there, and whether that place is where the next chunk begins under the
    // first terminator (then its guess is the truth).
    std::size_t count = 0;
    std::string terminator = first;
    bool onGuess = true;
    std::string carry; // the bytes from the known place to the next chunk
    std::size_t carryStart = 0;
    std::size_t skip = 0; // bytes of the next chunk before the known place
    std::size_t undecided = 0; // a text in which no statement ended: the next cut waits for twice as much

    const auto inOrder = [&](Chunk& chunk) {
        std::string* text = &chunk.bytes;
        std::size_t origin = chunk.start;
        Cut cut;
        if (onGuess) {
            cut = std::move(chunk.guess);
        } else {
            if (!carry.empty() || skip > 0) {
                carry.append(chunk.bytes, std::min(skip, chunk.bytes.size()));
                text = &carry;
                origin = carryStart;
            }
            skip = 0;
            if (!chunk.last && text->size() < 2 * undecided) {
                // A long statement: gather more before cutting it again.
                if (text != &carry) {
                    carry = std::move(chunk.bytes);
                    carryStart = origin;
                }
                carry.pop_back(); // the byte that the next chunk begins with
                return;
            }
            cut = cutPart(*text, terminator, spacesRequired_, removeComments_, !chunk.last);
        }
        if (cut.error)
            throw ParseError(
                *cut.error, cut.errorAt == ParseError::npos ? cut.errorAt : origin + cut.errorAt);
        count += cut.count;
        if (chunk.last)
            return;
        terminator = cut.terminator;
        const std::size_t next = chunk.start + chunk.bytes.size() - 1;
        const std::size_t known = origin + cut.resume;
        onGuess = known == next && terminator == first;
        undecided = cut.resume == 0 ? text->size() : 0;
        if (known <= next) {
            std::string rest = text->substr(cut.resume, text->size() - 1 - cut.resume);
            carry = std::move(rest);
            skip = 0;
        } else {
            carry.clear();
            skip = known - next;
        }
        carryStart = known;
    };

    // The buffers of chunks done, for the next ones: fresh memory costs a page fault every few
    // kB, and memory handed back a flush on every core.
    std::mutex spareMutex;
    std::vector<std::string> spare;
    const auto takeBuffer = [&] {
        std::lock_guard lock(spareMutex);
        std::string buffer;
        if (!spare.empty()) {
            buffer = std::move(spare.back());
            spare.pop_back();
        }
        return buffer;
    };
    const auto giveBuffer = [&](std::string buffer) {
        std::lock_guard lock(spareMutex);
        spare.push_back(std::move(buffer));
    };

    // Reads chunk.index's bytes and cuts them as a guess; on a worker. Places are bytes of the
    // whole text; `bytes` holds the text from `origin` on, its first `filled` read so far.
    const auto readChunk = [&](Chunk& chunk) {
        const std::size_t from = chunk.index * chunkSize_;
        const std::size_t partEnd = from + chunkSize_; // the part's terminators begin before it
        // Every place in the part can be told once the text is read this far.
        const std::size_t told = partEnd + first.size() + 2;
        // A little is read first to find the chunk's start, which then becomes the buffer's
        // first byte at the cost of moving that little.
        const std::size_t little = std::min<std::size_t>(std::max<std::size_t>(chunkSize_ / 32, 1), 1 << 16);
        std::size_t origin = from > 0 ? from - 1 : 0; // from the byte before, which Spaces required looks at
        std::string bytes = takeBuffer();
        // Room for a chunk and more than it ever differs by, so that a buffer taken again does
        // not grow to twice its size for a few bytes.
        bytes.reserve(told - origin + 4 * little);
        std::size_t filled = 0;
        bool end = false;
        std::size_t start = from == 0 ? 0 : std::string::npos;
        std::size_t next = std::string::npos;
        std::size_t startFrom = from;
        std::size_t nextFrom = partEnd;
        try {
            const std::unique_ptr<ScriptBytes> reader = open();
            reader->skip(origin);
            while (!end) {
                const std::size_t at = origin + filled;
                // Then to the part's end and a little more, then half as much again each time,
                // so that a long statement costs a few reads.
                const std::size_t want = start == std::string::npos ? little
                    : at < told                                     ? told - at + little
                                                                    : std::max(little, filled / 2);
                if (bytes.size() < filled + want) {
                    // A long statement: room for twice as much at once, so that what was read
                    // moves a few times only.
                    if (bytes.capacity() < filled + want)
                        bytes.reserve(2 * (filled + want));
                    bytes.resize(filled + want);
                }
                std::size_t got = 0;
                while (got < want) {
                    const std::size_t n = reader->read(bytes.data() + filled, want - got);
                    if (n == 0)
                        break;
                    got += n;
                    filled += n;
                }
                end = got < want;
                // Terminators that begin before this can be told.
                const std::size_t decided
                    = origin + filled > first.size() + 1 ? origin + filled - first.size() - 1 : 0;
                if (start == std::string::npos) {
                    const std::size_t found = likelyStart(std::string_view(bytes.data(), filled),
                        startFrom - origin, partEnd - origin, first, spacesRequired_);
                    if (found == std::string::npos) {
                        if (end || origin + filled >= told)
                            break;
                        startFrom = std::max(startFrom, decided);
                        continue;
                    }
                    start = origin + found;
                    // The byte before the part's end stays: Spaces required looks at it for a
                    // terminator there.
                    const std::size_t drop = std::min(start, partEnd - 1) - origin;
                    // Only what was read moves; the buffer keeps its size for the next reads.
                    std::memmove(bytes.data(), bytes.data() + drop, filled - drop);
                    filled -= drop;
                    origin += drop;
                }
                const std::size_t found = likelyStart(std::string_view(bytes.data(), filled),
                    nextFrom - origin, std::string::npos, first, spacesRequired_);
                if (found != std::string::npos) {
                    next = origin + found;
                    break;
                }
                nextFrom = std::max(nextFrom, decided);
            }
        } catch (const FileError& e) {
            chunk.failed = e;
            chunk.failedAt = origin + filled;
            giveBuffer(std::move(bytes));
            return;
        }
        if (start == std::string::npos) {
            chunk.empty = true;
            chunk.beyond = origin + filled <= from;
            giveBuffer(std::move(bytes));
            return;
        }
        chunk.last = next == std::string::npos;
        bytes.resize(chunk.last ? filled : next + 1 - origin);
        bytes.erase(0, start - origin);
        chunk.start = start;
        chunk.bytes = std::move(bytes);
        chunk.guess = cutPart(chunk.bytes, first, spacesRequired_, removeComments_, !chunk.last);
    };

    const unsigned workers = workerCount();
    std::deque<std::pair<std::unique_ptr<Chunk>, std::future<void>>> inFlight;
    std::size_t dispatched = 0;
    std::size_t dispatchedFrom = 0; // the chunks before this need not be looked at
    std::size_t merged = 0;
    bool done = false;
    {
        Workers pool(workers);
        try {
            while (!done) {
                while (inFlight.size() < workers + 1) {
                    auto chunk = std::make_unique<Chunk>();
                    chunk->index = dispatched++;
                    Chunk* c = chunk.get();
                    std::future<void> cut = pool.run([&readChunk, c] { readChunk(*c); });
                    inFlight.emplace_back(std::move(chunk), std::move(cut));
                }
                auto [chunk, cut] = std::move(inFlight.front());
                inFlight.pop_front();
                cut.get();
                // Inside the last chunk's bytes: it has none of its own.
                if (chunk->index < dispatchedFrom)
                    continue;
                if (chunk->failed) {
                    read_ = chunk->failedAt;
                    throw FileError(*chunk->failed);
                }
                // The first chunk begins at 0, and a chunk that is not empty ends where the next
                // that is not begins, so the last one always comes.
                if (chunk->beyond)
                    throw std::logic_error("StatementCount: the text ended before its last chunk");
                if (chunk->empty)
                    continue;
                read_ = chunk->start + chunk->bytes.size();
                // The parts that lie wholly before the terminator this chunk ends after hold
                // no likely start: a long statement is read once, not again for each part.
                if (!chunk->last && read_ > first.size() + 2) {
                    dispatchedFrom = std::max(dispatchedFrom, (read_ - first.size() - 2) / chunkSize_);
                    dispatched = std::max(dispatched, dispatchedFrom);
                }
                inOrder(*chunk);
                done = chunk->last;
                giveBuffer(std::move(chunk->bytes));
                if (poll && !done && ++merged % kPollEvery == 0)
                    poll();
            }
        } catch (...) {
            // The pool ends its jobs before the chunks they work on go.
            for (auto& [chunk, cut] : inFlight)
                cut.wait();
            throw;
        }
        for (auto& [chunk, cut] : inFlight)
            cut.wait();
    }
    return count;
}

} // namespace exec

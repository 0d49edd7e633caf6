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

// A place from `from` on where a statement is likely to begin: right after a terminator
// that ends its line (with Spaces required after the blank that follows it, which the
// splitter steps over), with at least one byte after it. npos when there is none.
std::size_t likelyStart(
    std::string_view text, std::size_t from, const std::string& terminator, bool spacesRequired)
{
    for (std::size_t at = text.find(terminator, from); at != std::string_view::npos;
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
struct Chunk {
    std::size_t start = 0;
    std::string bytes;
    bool last = false;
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
    // A few: the cutting is as fast as the reading with them, and the machine is not ours.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u);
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

std::size_t StatementCount::count(ScriptBytes& bytes)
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

    const unsigned workers = workerCount();
    std::deque<std::pair<std::unique_ptr<Chunk>, std::future<void>>> inFlight;
    // The buffers of chunks done, for the next ones: fresh memory would cost a page fault
    // every few kB.
    std::vector<std::string> spare;
    const auto finishFirst = [&] {
        auto [chunk, guessed] = std::move(inFlight.front());
        inFlight.pop_front();
        guessed.get();
        inOrder(*chunk);
        spare.push_back(std::move(chunk->bytes));
    };
    // The read bytes from the next chunk's start on: the first `filled` of pending, whose size
    // only grows, so that no byte is cleared before it is read into.
    std::string pending;
    std::size_t filled = 0;
    std::size_t pendingStart = 0;
    std::size_t searched = 0; // pending holds no likely start before this
    bool end = false;
    {
        Workers pool(workers);
        const auto send = [&](std::unique_ptr<Chunk> chunk) {
            Chunk* c = chunk.get();
            std::future<void> guessed = pool.run([this, c, &first] {
                c->guess = cutPart(c->bytes, first, spacesRequired_, removeComments_, !c->last);
            });
            inFlight.emplace_back(std::move(chunk), std::move(guessed));
            while (inFlight.size() > workers + 1)
                finishFirst();
        };
        try {
            // A chunk's size and a little more is read, then a little at a time until a likely
            // start turns up; what follows it is all that the next chunk gets copied.
            const std::size_t margin = std::max<std::size_t>(chunkSize_ / 32, 1);
            while (!end) {
                const std::size_t want = filled < chunkSize_ ? chunkSize_ + margin - filled : margin;
                if (pending.size() < filled + want)
                    pending.resize(filled + want);
                std::size_t got = 0;
                while (got < want) {
                    const std::size_t n = bytes.read(pending.data() + filled, want - got);
                    if (n == 0)
                        break;
                    got += n;
                    filled += n;
                    read_ += n;
                }
                end = got < want;
                while (filled > chunkSize_) {
                    const std::size_t from = std::max(searched, chunkSize_);
                    const std::size_t at
                        = likelyStart(std::string_view(pending.data(), filled), from, first, spacesRequired_);
                    if (at == std::string::npos) {
                        // A terminator in the last bytes may still turn out to be one.
                        const std::size_t decided = filled > first.size() + 1 ? filled - first.size() - 1 : 0;
                        searched = std::max(from, decided);
                        break;
                    }
                    auto chunk = std::make_unique<Chunk>();
                    chunk->start = pendingStart;
                    chunk->bytes = std::move(pending);
                    pending.clear();
                    if (!spare.empty()) {
                        pending = std::move(spare.back());
                        spare.pop_back();
                    }
                    const std::size_t tail = filled - at;
                    if (pending.size() < tail)
                        pending.resize(tail);
                    std::memcpy(pending.data(), chunk->bytes.data() + at, tail);
                    filled = tail;
                    chunk->bytes.resize(at + 1);
                    pendingStart += at;
                    searched = 0;
                    send(std::move(chunk));
                }
            }
            pending.resize(filled);
            auto last = std::make_unique<Chunk>();
            last->start = pendingStart;
            last->bytes = std::move(pending);
            last->last = true;
            send(std::move(last));
            while (!inFlight.empty())
                finishFirst();
        } catch (...) {
            // The pool ends its jobs before the chunks they work on go.
            for (auto& [chunk, guessed] : inFlight)
                guessed.wait();
            throw;
        }
    }
    return count;
}

} // namespace exec

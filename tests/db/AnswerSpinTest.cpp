// The short spin for a statement's answer: it ends as soon as there is something to read, or
// the peer is gone, and gives up after its budget when nothing comes.
#include "db/AnswerSpin.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class SocketPair : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
    void TearDown() override
    {
        for (int& fd : fds_)
            if (fd >= 0)
                ::close(fd);
    }
    int ours() const { return fds_[0]; }
    void closePeer()
    {
        ::close(fds_[1]);
        fds_[1] = -1;
    }
    void peerWrites() { ASSERT_EQ(::write(fds_[1], "x", 1), 1); }

private:
    int fds_[2] = { -1, -1 };
};

TEST_F(SocketPair, BytesWaitingEndTheSpin)
{
    peerWrites();
    EXPECT_TRUE(db::spinUntilReadable(ours(), std::chrono::hours(1)));
}

TEST_F(SocketPair, APeerThatIsGoneEndsTheSpin)
{
    closePeer();
    EXPECT_TRUE(db::spinUntilReadable(ours(), std::chrono::hours(1)));
}

TEST_F(SocketPair, NothingToReadGivesUpAfterTheBudget)
{
    EXPECT_FALSE(db::spinUntilReadable(ours(), std::chrono::microseconds(200)));
}

TEST(AnswerSpin, NoSocketLeavesTheWaitToTheClient)
{
    EXPECT_TRUE(db::spinUntilReadable(-1, std::chrono::hours(1)));
}

} // namespace

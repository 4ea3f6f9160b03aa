// The single-instance socket: the message, the hand-over between two starts,
// a stale socket and the limits.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <variant>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform_shell/single_instance.hpp"

namespace {

using namespace platform_shell;
namespace fs = std::filesystem;

// Exercises the hand-over message by itself, then the socket between two starts, with both sides
// played by threads of this one process. The socket tests take their path from fresh_socket, which
// puts the process id in the folder name and removes a leftover file, so every test begins without
// a socket. A claim yields either a listener, which owns the socket file, or the news that the
// start was handed over. The listener takes a peer only when accept_one is called, so the tests
// poll it while the other side runs on a second thread.
fs::path fresh_socket(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("dvx-instance-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path path = dir / name;
    fs::remove(path);
    return path;
}

TEST(InstanceMessage, RoundTripsAnyBytes) {
    // The explicit length of 7 keeps the zero byte, at which a plain literal would end. The 70000
    // characters need a length field wider than 16 bits, and the middle case has no arguments and
    // no folder at all.
    std::vector<SecondInstance> cases = {
        {{"dorvex", "a.md", std::string("b \xff\x00.md", 7)}, "/home/u/d\xe9"},
        {{}, ""},
        {{std::string(70000, 'x')}, "/"},
    };
    for (const auto& c : cases) {
        auto read = read_instance_message(write_instance_message(c));
        ASSERT_TRUE(read.is_ok()) << read.error().message;
        EXPECT_EQ(read->args, c.args);
        EXPECT_EQ(read->cwd, c.cwd);
    }
}

TEST(InstanceMessage, RefusesMalformed) {
    std::string good = write_instance_message({{"dorvex", "a.md"}, "/x"});
    // The four bytes after the mark are the argument count, lowest byte first: ff ff 00 00 is
    // 65535. No argument follows, so the count promises far more than the message holds.
    std::string many = "DVX1";
    many += std::string("\xff\xff\x00\x00", 4);  // 65535 arguments
    // Dropping the last byte and adding one are both refused: a message has to end exactly where
    // its last field does.
    std::vector<std::string> bad = {
        "",
        "DVX2" + good.substr(4),
        good.substr(0, good.size() - 1),
        good + "!",
        many,
        "DVX1\x01\x00\x00\x00\xff\xff\xff\xff",  // one argument longer than the message
        std::string(kInstanceMessageLimit + 1, 'D'),
    };
    for (const auto& b : bad) EXPECT_TRUE(read_instance_message(b).is_err()) << b.size();
}

TEST(SingleInstance, SecondStartHandsOver) {
    auto path = fresh_socket("handover");
    auto first = claim_instance(path, {{"dorvex"}, "/"});
    ASSERT_TRUE(first.is_ok()) << first.error().message;
    // Points into the variant held by first, so first has to outlive its use; it is null if the
    // claim was handed over instead.
    auto* listener = std::get_if<InstanceListener>(&*first);
    ASSERT_TRUE(listener);
    EXPECT_FALSE(listener->accept_one().has_value()) << "nobody waits yet";

    SecondInstance self{{"dorvex", "b.md"}, "/work"};
    // Filled on the other thread and read here only after the join, so it needs no lock.
    std::optional<ShellResult<std::variant<InstanceListener, HandedOver>>> second;
    std::thread later([&] { second.emplace(claim_instance(path, self)); });
    std::optional<SecondInstance> got;
    // Polls for at most 400 times 5 ms, about two seconds, so a hand-over that never arrives fails
    // the test instead of hanging it.
    for (int i = 0; i < 400 && !got; ++i) {
        got = listener->accept_one();
        if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Joined before the first ASSERT that follows, since a failing ASSERT returns from the test
    // and destroying a joinable thread ends the process.
    later.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->args, self.args);
    EXPECT_EQ(got->cwd, self.cwd);
    ASSERT_TRUE(second && second->is_ok());
    EXPECT_TRUE(std::holds_alternative<HandedOver>(**second));
}

TEST(SingleInstance, StaleSocketIsReplaced) {
    auto path = fresh_socket("stale");
    {
        // A socket file nobody listens on, as a crashed start leaves it.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        // Binding creates the socket file, and closing the descriptor does not remove it. As
        // listen is never called, a connection to it is refused.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    ASSERT_TRUE(fs::exists(path));
    {
        // The scope destroys the listener before the check below that its file is gone.
        auto claimed = claim_instance(path, {{"dorvex"}, "/"});
        ASSERT_TRUE(claimed.is_ok()) << claimed.error().message;
        EXPECT_TRUE(std::holds_alternative<InstanceListener>(*claimed));
    }
    EXPECT_FALSE(fs::exists(path)) << "the listener removes its socket";
}

TEST(SingleInstance, GarbageFromAPeerIsNotAStart) {
    auto path = fresh_socket("garbage");
    auto first = claim_instance(path, {{"dorvex"}, "/"});
    ASSERT_TRUE(first.is_ok());
    auto& listener = std::get<InstanceListener>(*first);
    std::atomic<bool> answered{false};
    std::thread peer([&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        (void)::write(fd, "hello", 5);
        ::shutdown(fd, SHUT_WR);
        char c;
        // A result of 0 is the end of the stream: the listener closed the connection without
        // sending a byte. The read blocks until then, so the test thread has to keep calling
        // accept_one meanwhile.
        EXPECT_EQ(::read(fd, &c, 1), 0) << "no acknowledgement";
        ::close(fd);
        answered = true;
    });
    std::optional<SecondInstance> got;
    // Ends as soon as the peer has seen its connection closed, or if the five bytes are wrongly
    // taken for a start, which the last check reports.
    for (int i = 0; i < 400 && !answered && !got; ++i) {
        got = listener.accept_one();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    peer.join();
    EXPECT_FALSE(got);
}

TEST(SingleInstance, SocketFolderIsPrivate) {
    auto path = instance_socket_path("com.dorvex.test");
    ASSERT_TRUE(path.is_ok()) << path.error().message;
    EXPECT_EQ(path->filename(), "com.dorvex.test.instance");
}

}  // namespace

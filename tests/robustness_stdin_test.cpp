// Redirected standard input that the parent left non-blocking (O_NONBLOCK
// lives on the shared open file, so a parent that set it for itself hands it
// on): the first poll must still wait until a byte or the end of the input
// arrives, not take "no data yet" for the end of the input.
#include "hosts/common/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// The read end of a fresh pipe on fd 0, non-blocking, for one test.
struct NonBlockingPipeOnStandardInput : testing::Test {
    int writer = -1;
    int saved_input = dup(STDIN_FILENO);

    NonBlockingPipeOnStandardInput()
    {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        writer = ends[1];
        fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    }
    ~NonBlockingPipeOnStandardInput() override
    {
        dup2(saved_input, STDIN_FILENO);
        close(saved_input);
        if (writer >= 0)
            close(writer);
    }

    // Reads one byte while another thread, a moment later, either writes
    // `k` or closes the pipe. `waited` tells whether the read came back only
    // after that.
    std::optional<std::uint8_t> read_while_writer(bool writes, bool& waited)
    {
        std::atomic<bool> acted { false };
        std::thread later([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            acted = true;
            if (writes) {
                EXPECT_EQ(::write(writer, "k", 1), 1);
            } else {
                close(writer);
                writer = -1;
            }
        });
        hosts::StandardInputBytes input;
        std::optional<std::uint8_t> const byte = input.read_byte();
        waited = acted;
        later.join();
        return byte;
    }
};

TEST_F(NonBlockingPipeOnStandardInput, AByteWrittenLaterIsRead)
{
    bool waited = false;
    EXPECT_EQ(read_while_writer(true, waited), std::optional<std::uint8_t> { 'k' });
    EXPECT_TRUE(waited) << "the read gave up before the byte came";
}

TEST_F(NonBlockingPipeOnStandardInput, TheEndComesOnlyWhenTheWriterCloses)
{
    bool waited = false;
    EXPECT_EQ(read_while_writer(false, waited), std::nullopt);
    EXPECT_TRUE(waited) << "the read took an empty pipe for the end of the input";
}

}  // namespace

// The shared air: stations joined to one line by name, in this process and
// in a child process, keying it and reading it through the port registers.
#include "platform/linux/air_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::AirPort;
using platform::kCts;
using platform::kDtr;
using platform::kRts;

// The modem control register sits at the port's base plus 4 and the modem status register at base
// plus 6, so 0x3F8 gives these two.
constexpr uint16_t kControl = 0x3FC, kStatus = 0x3FE;  // COM1
// RTS keys the station and DTR picks the level: both on is mark, RTS alone is space, and without
// RTS nothing is sent, whatever DTR says.
constexpr uint8_t kMark = kRts | kDtr, kSpace = kRts, kOff = kDtr;

class AirLine : public ::testing::Test {
  protected:
    void SetUp() override {
        static int count = 0;
        // The process id keeps test programs running side by side on different lines; the counter
        // does so for the tests within one process.
        name_ = "test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    }
    void TearDown() override {
        // The stations leave first, while their object is still there. The unlink then clears what
        // no station removed, such as an object a test planted; its failure is ignored because the
        // name is often gone already.
        stations_.clear();
        shm_unlink(AirPort::object_name(name_).c_str());
    }

    // The reference stays good when later joins grow the vector, since only the pointers move and
    // not the ports. It ends when the test erases or pops that station.
    AirPort& join() {
        std::string error;
        auto port = AirPort::join(name_, &error);
        if (!port) ADD_FAILURE() << error;
        stations_.push_back(std::move(port));
        return *stations_.back();
    }
    bool object_exists() const {
        struct stat st;
        // Linux shows shared memory objects as files under /dev/shm. The path is made by plain
        // joining, so the object's name has to bring its own leading slash.
        return stat(("/dev/shm" + AirPort::object_name(name_)).c_str(), &st) == 0;
    }

    std::string name_;
    std::vector<std::unique_ptr<AirPort>> stations_;
};

TEST_F(AirLine, NobodyKeyingReadsMark) {
    AirPort& a = join();
    AirPort& b = join();
    EXPECT_EQ(a.read(kStatus), kCts);
    EXPECT_EQ(b.read(kStatus), kCts);
    EXPECT_EQ(b.others_level(), -1);
}

TEST_F(AirLine, WhatOneStationKeysTheOtherReads) {
    struct Case {
        uint8_t control;
        uint8_t other_reads;
        int others_level;
    };
    // The rows run in order on the same two stations, so each also checks the change from the row
    // before. The level is 0 for space, 1 for mark and -1 when no other station keys.
    const Case cases[] = {
        {kSpace, 0, 0}, {kMark, kCts, 1}, {kOff, kCts, -1}, {kSpace, 0, 0}, {0, kCts, -1},
    };
    AirPort& a = join();
    AirPort& b = join();
    for (const Case& c : cases) {
        a.write(kControl, c.control);
        EXPECT_EQ(b.read(kStatus), c.other_reads) << int(c.control);
        EXPECT_EQ(b.others_level(), c.others_level) << int(c.control);
        // A station never hears its own keying.
        EXPECT_EQ(a.read(kStatus), kCts) << int(c.control);
        EXPECT_EQ(a.others_level(), -1) << int(c.control);
    }
}

TEST_F(AirLine, SpaceWinsWhenTwoTransmit) {
    struct Case {
        uint8_t a, b;
        uint8_t c_reads;
    };
    const Case cases[] = {
        {kMark, kSpace, 0},   {kSpace, kMark, 0},  {kSpace, kSpace, 0},
        {kMark, kMark, kCts}, {kMark, kOff, kCts}, {kOff, kSpace, 0},
    };
    AirPort& a = join();
    AirPort& b = join();
    AirPort& c = join();
    // What the last row left keyed stays until overwritten, so the third station is read only
    // after both have been set.
    for (const Case& k : cases) {
        a.write(kControl, k.a);
        b.write(kControl, k.b);
        EXPECT_EQ(c.read(kStatus), k.c_reads) << int(k.a) << " " << int(k.b);
    }
    // Each of the two hears only the other.
    a.write(kControl, kSpace);
    b.write(kControl, kMark);
    EXPECT_EQ(a.others_level(), 1);
    EXPECT_EQ(b.others_level(), 0);
}

TEST_F(AirLine, ReleaseUnkeysTheStation) {
    AirPort& a = join();
    AirPort& b = join();
    a.write(kControl, kSpace);
    ASSERT_EQ(b.read(kStatus), 0);
    a.release_all();
    EXPECT_EQ(b.read(kStatus), kCts);
    EXPECT_EQ(b.others_level(), -1);
}

TEST_F(AirLine, EveryPortIsTheOneLineAndOtherAddressesAreNoRegisters) {
    AirPort& a = join();
    AirPort& b = join();
    const uint16_t bases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    for (const uint16_t base : bases) {
        a.write(uint16_t(base + 4), kSpace);
        EXPECT_EQ(b.read(uint16_t(base + 6)), 0) << std::hex << base;
        // Unkeying before the next base means that each base's space must come from its own write,
        // not from one left over.
        a.write(uint16_t(base + 4), kOff);
        EXPECT_EQ(b.read(uint16_t(base + 6)), kCts) << std::hex << base;
    }
    // 0x3F9 is base plus 1, not a control register, so the space written there must not key the
    // station. Reading base plus 5 likewise gives 0xFF.
    a.write(0x3F9, kSpace);
    EXPECT_EQ(b.others_level(), -1);
    EXPECT_EQ(b.read(0x3FD), 0xFF);
}

TEST_F(AirLine, AStationInAnotherProcessIsHeardUntilItsProcessEnds) {
    AirPort& a = join();
    int to_child[2], from_child[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(from_child), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Joins, keys space and ends without leaving, as a killed station.
        close(to_child[1]);
        std::string error;
        auto port = AirPort::join(name_, &error);
        char joined = port ? 'y' : 'n';
        if (port) port->write(kControl, kSpace);
        (void)!::write(from_child[1], &joined, 1);
        // Blocks until the parent closes its end of the pipe, which keeps the child alive and
        // keying meanwhile. The child closed its own copy of the write end above; with that open,
        // the end of file would never come.
        char ignored;
        (void)!::read(to_child[0], &ignored, 1);
        // Ends without running destructors, so the port never leaves the line and its slot stays
        // keyed at space.
        _exit(0);
    }
    close(to_child[0]);
    close(from_child[1]);
    char joined = 0;
    // The child sends this byte only after keying, so the space can be read below without waiting.
    ASSERT_EQ(::read(from_child[0], &joined, 1), 1);
    ASSERT_EQ(joined, 'y');
    EXPECT_EQ(a.read(kStatus), 0);

    close(to_child[1]);
    close(from_child[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The dead station's space is ignored once its process is asked after.
    for (int tries = 0; tries < 400 && a.read(kStatus) == 0; ++tries) usleep(5000);
    // The loop above allows up to 400 tries 5 ms apart, about 2 seconds, for the dead station to
    // be noticed.
    EXPECT_EQ(a.read(kStatus), kCts);

    // Its slot is free again: the line still takes its full number of stations.
    for (int i = 1; i < AirPort::kMaxStations; ++i) join();
    // The first station and the kMaxStations - 1 new ones fill the line exactly; a slot still held
    // by the dead child would make the last join fail.
    EXPECT_EQ(a.read(kStatus), kCts);
}

TEST_F(AirLine, AFullLineRefusesAnotherStationUntilOneLeaves) {
    for (int i = 0; i < AirPort::kMaxStations; ++i) join();
    std::string error;
    EXPECT_EQ(AirPort::join(name_, &error), nullptr);
    EXPECT_NE(error.find("the air " + name_), std::string::npos) << error;
    // The number is spelt out here, so this text must change along with kMaxStations.
    EXPECT_NE(error.find("8 stations"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);

    // Erasing the fourth pointer destroys its port, which is how a station leaves and frees its
    // slot.
    stations_.erase(stations_.begin() + 3);
    auto again = AirPort::join(name_, &error);
    ASSERT_NE(again, nullptr) << error;
    again->write(kControl, kSpace);
    EXPECT_EQ(stations_[0]->read(kStatus), 0);
}

TEST_F(AirLine, TheLastStationToLeaveRemovesTheLine) {
    join();
    join();
    EXPECT_TRUE(object_exists());
    stations_.pop_back();
    EXPECT_TRUE(object_exists());
    stations_.pop_back();
    EXPECT_FALSE(object_exists());
    // A station joining later makes the line anew.
    join();
    EXPECT_TRUE(object_exists());
}

TEST_F(AirLine, AnObjectThatIsNoLineIsRefused) {
    // The mode and owner are acceptable, so the refusal must come from the 100 bytes not being a
    // line.
    const int fd = shm_open(AirPort::object_name(name_).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 100), 0);
    close(fd);
    std::string error;
    EXPECT_EQ(AirPort::join(name_, &error), nullptr);
    EXPECT_NE(error.find("is not a line"), std::string::npos) << error;
}

TEST_F(AirLine, ALineItMakesIsTheUsersAloneWhateverTheUmask) {
    // With an empty mask no permission bits are held back, so 0600 must come from the join itself.
    // The mask belongs to the whole process and is put back at once.
    const mode_t old = umask(0);
    join();
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(("/dev/shm" + AirPort::object_name(name_)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(AirLine, AnObjectOthersCanWriteOrOwnIsRefused) {
    struct Planted {
        mode_t mode;
        bool other_owner;  // needs the right to give a file away
        // Null where the join must succeed.
        const char* refusal;
    };
    const Planted planted[] = {
        {0622, false, "can be written by other users"},
        {0660, false, "can be written by other users"},
        {0600, true, "belongs to another user"},
        {0644, false, nullptr},
    };
    for (const Planted& p : planted) {
        const std::string object = AirPort::object_name(name_);
        const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        // Set explicitly because the umask trims the mode given at creation: under 022, 0622 would
        // become 0600 and the case would test nothing.
        ASSERT_EQ(fchmod(fd, p.mode), 0);
        // Giving a file away normally needs privilege; without it this row is skipped, not failed.
        if (p.other_owner && fchown(fd, 65534, 65534) != 0) {
            close(fd);
            shm_unlink(object.c_str());
            continue;
        }
        close(fd);
        std::string error;
        std::unique_ptr<AirPort> port = AirPort::join(name_, &error);
        if (p.refusal) {
            EXPECT_EQ(port, nullptr) << std::oct << p.mode;
            EXPECT_NE(error.find(p.refusal), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos);
            EXPECT_TRUE(object_exists());  // someone else's: left alone
        } else {
            // Others may read but not write at 0644, and the object is still empty, so the join is
            // expected to take it and make the line in it.
            EXPECT_NE(port, nullptr) << error;
        }
        // The station leaves before the name is removed, and the name must be free for the next
        // row's O_EXCL.
        port.reset();
        shm_unlink(object.c_str());
    }
}

TEST(AirLineName, LettersDigitsDashAndUnderscoreUpTo32) {
    struct Case {
        std::string name;
        bool valid;
    };
    // The bounds are tried on both sides, 32 and 33 characters. The last name has letters outside
    // ASCII, which do not count as letters here.
    const Case cases[] = {
        {"test", true},
        {"a-B_9", true},
        {std::string(32, 'x'), true},
        {"", false},
        {std::string(33, 'x'), false},
        {"a/b", false},
        {"a b", false},
        {"..", false},
        {"\xc3\xa9t\xc3\xa9", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AirPort::valid_name(c.name), c.valid) << c.name;
        std::string error;
        if (!c.valid) {
            // Joining must check the name itself and say why it refuses, even if the caller never
            // asked valid_name.
            EXPECT_EQ(AirPort::join(c.name, &error), nullptr) << c.name;
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace

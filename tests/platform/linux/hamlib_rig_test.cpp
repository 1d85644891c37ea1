// What --rig takes: a Hamlib model on its CAT port, or a rigctld.
#include "platform/linux/hamlib_rig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An accepted option must fill in model, path and speed; a refused one must give the single usage
// message with the option quoted back. A bare rigctld stands for model 2 at localhost:4532, and a
// host without a port gets 4532 too.
TEST(HamlibRigOption, NamesTheModelThePortAndTheSpeed) {
    struct Case {
        const char* option;
        int model;
        const char* path;
        int baud;
    };
    for (const Case& c :
         {Case{"rigctld", 2, "localhost:4532", 0}, Case{"rigctld:shack", 2, "shack:4532", 0},
          Case{"rigctld:192.168.1.5:4533", 2, "192.168.1.5:4533", 0},
          Case{"3073:/dev/ttyUSB0:19200", 3073, "/dev/ttyUSB0", 19200},
          Case{"1035:/dev/serial/by-id/usb-radio", 1035, "/dev/serial/by-id/usb-radio", 0}}) {
        // Speed starts at -1, so an option without one passes only if parse itself writes 0.
        int model = 0, baud = -1;
        std::string path, error;
        ASSERT_TRUE(platform::HamlibRig::parse(c.option, &model, &path, &baud, &error))
            << c.option << ": " << error;
        EXPECT_EQ(model, c.model) << c.option;
        EXPECT_EQ(path, c.path) << c.option;
        EXPECT_EQ(baud, c.baud) << c.option;
    }
    // Ports 0 and 65536 lie just outside the valid range; a trailing colon with nothing after it
    // is refused as well.
    for (const char* bad :
         {"", "rig", "rigctld:", "rigctld:host:", "rigctld:host:0", "rigctld:host:65536",
          "rigctld:host:http", "3073", "3073:", "0:/dev/x", "ic7300:/dev/ttyUSB0"}) {
        int model = 0, baud = 0;
        std::string path, error;
        EXPECT_FALSE(platform::HamlibRig::parse(bad, &model, &path, &baud, &error)) << bad;
        EXPECT_EQ(error, std::string("--rig needs MODEL:DEVICE[:BAUD] or rigctld[:HOST[:PORT]], "
                                     "not '") +
                             bad + "'");
    }
}

}  // namespace

// libmosquitto as loaded at run time: the installed library with every function of the table,
// and the errors for a file that is not there and for a library without those functions.
#include "mqtt/MosquittoLibrary.h"

#include <gtest/gtest.h>
#include <string>

TEST(MosquittoLibrary, TheInstalledLibraryHasEveryFunctionAndWorks) {
    const TMosquittoLoad& lib = Mosquitto();
    ASSERT_TRUE(lib.loaded) << lib.error;
    EXPECT_EQ(lib.error, "");
    EXPECT_EQ(lib.calls.validate_utf8("Spannung", 8), MOSQ_ERR_SUCCESS);
    EXPECT_NE(lib.calls.validate_utf8("\xff", 1), MOSQ_ERR_SUCCESS);
    EXPECT_NE(lib.calls.pub_topic_check("qyx/+/reading"), MOSQ_ERR_SUCCESS);
    // The very functions the library exports, not others of the same type.
    EXPECT_EQ(lib.calls.strerror, &mosquitto_strerror);
    EXPECT_EQ(lib.calls.publish, &mosquitto_publish);
    // Loaded once: the same answer each time.
    EXPECT_EQ(&Mosquitto(), &lib);
}

TEST(MosquittoLibrary, WhatCannotBeLoadedIsSaidWithTheLoadersReason) {
    const struct {
        const char* file;
        const char* reason; // a part of what the dynamic loader says
    } cases[] = {{"libqyx-absent.so.1", "cannot open shared object file"},
                 // A library that is there but is not libmosquitto.
                 {"libz.so.1", "undefined symbol: mosquitto_lib_init"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const TMosquittoLoad load = LoadMosquitto(c.file);
        EXPECT_FALSE(load.loaded);
        EXPECT_EQ(load.error.rfind(std::string("MQTT needs ") + c.file + ": ", 0), 0u)
            << load.error;
        EXPECT_NE(load.error.find(c.reason), std::string::npos) << load.error;
        EXPECT_EQ(load.calls.lib_init, nullptr);
    }
}
